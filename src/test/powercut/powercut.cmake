# The power-cut simulation, test-only and never installed: the library
# preloaded into a program under test, the tool that arms the store and rolls
# a killed program's tree back, and the small program of the layer's own
# test. Included by src/test/programs/programs.cmake.

add_library(powercut_store STATIC ${CMAKE_CURRENT_LIST_DIR}/store_ops.cpp)
target_include_directories(powercut_store PUBLIC ${PROJECT_SOURCE_DIR}/src)
set_target_properties(powercut_store PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(powercut_store PRIVATE ${VESTRALON_WARNINGS})

add_library(powercut_preload SHARED ${CMAKE_CURRENT_LIST_DIR}/preload.cpp)
target_link_libraries(powercut_preload PRIVATE powercut_store ${CMAKE_DL_LIBS})
target_compile_options(powercut_preload PRIVATE ${VESTRALON_WARNINGS})

add_executable(powercut ${CMAKE_CURRENT_LIST_DIR}/tool.cpp)
target_link_libraries(powercut PRIVATE powercut_store)
target_compile_options(powercut PRIVATE ${VESTRALON_WARNINGS})

add_executable(powercut_demo ${CMAKE_CURRENT_LIST_DIR}/demo.cpp)
target_compile_options(powercut_demo PRIVATE ${VESTRALON_WARNINGS})

# The layer's own test, and the suites that run themselves under it.
foreach(suite powercut_tests blockstorage_powercut_tests wallet_powercut_tests)
  if(TARGET ${suite})
    add_dependencies(${suite} powercut powercut_demo powercut_preload)
    target_compile_definitions(${suite} PRIVATE
      VESTRALON_POWERCUT_TOOL="$<TARGET_FILE:powercut>"
      VESTRALON_POWERCUT_DEMO="$<TARGET_FILE:powercut_demo>"
      VESTRALON_POWERCUT_PRELOAD="$<TARGET_FILE:powercut_preload>")
  endif()
endforeach()

# The short form of the campaigns (contrib/powercut.sh runs the full one): a
# few cuts of each kind and each rollback mode against the start-up harness,
# with fixed seeds, and every 40th event of each wallet operation. Each
# campaign, and each quarter of the sweep, is a test of its own, so that they
# run side by side; a high cost starts them first, so that on a tree with no
# timings yet they do not begin last and set the end.
if(TARGET inittest)
  foreach(campaign chain wallet files)
    add_test(NAME powercut_campaign_${campaign}
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/src/test/py/powercut_campaign.py ${campaign} 5 ${CMAKE_BINARY_DIR} --seed=11)
    set_tests_properties(powercut_campaign_${campaign} PROPERTIES TIMEOUT 1500 FAIL_REGULAR_EXPRESSION "FAIL" COST 300)
  endforeach()
  # A -reindex start killed at each of its events, and cut off by a power
  # loss at every third, each followed by a plain start that must rebuild
  # without asking.
  add_test(NAME reindex_kills
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/src/test/py/reindex_kills.py ${CMAKE_BINARY_DIR} --jobs=4)
  add_test(NAME reindex_powercuts
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/src/test/py/reindex_kills.py ${CMAKE_BINARY_DIR} --jobs=4 --stride=3 --powercut)
  set_tests_properties(reindex_kills reindex_powercuts PROPERTIES TIMEOUT 1200 FAIL_REGULAR_EXPRESSION "FAIL" COST 200)
  foreach(part RANGE 3)
    add_test(NAME powercut_sweep_${part}
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/src/test/py/powercut_campaign.py sweep 0 ${CMAKE_BINARY_DIR} --seed=11 --stride=40 --part=${part}/4)
    set_tests_properties(powercut_sweep_${part} PROPERTIES TIMEOUT 1500 FAIL_REGULAR_EXPRESSION "FAIL" COST 300)
  endforeach()
endif()
