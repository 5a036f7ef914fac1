# Test-only programs, built with the tests and never installed; and the
# libraries of the test suites that use the HTTP server. Included by
# src/test/CMakeLists.txt after every <name>_tests program is defined.

foreach(suite httpserver_tests httprpc_tests)
  if(TARGET ${suite})
    target_link_libraries(${suite} PRIVATE vestralon_http)
  endif()
endforeach()

# The headless start-up harness and the suites that drive it (the JSON-RPC
# over HTTP suite through the harness's test-only options; the network
# suites run it as the listening node their peers talk to).
add_executable(inittest ${CMAKE_CURRENT_LIST_DIR}/inittest.cpp)
target_link_libraries(inittest PRIVATE vestralon_init vestralon_common)
target_compile_options(inittest PRIVATE ${VESTRALON_WARNINGS})
foreach(suite init_tests init_main_tests init_node_tests httprpc_tests
              p2p_node_tests p2p_timeout_tests net_outbound_tests p2p_sync_tests p2p_cmpct_tests p2p_load_tests)
  if(TARGET ${suite})
    add_dependencies(${suite} inittest)
    target_compile_definitions(${suite} PRIVATE VESTRALON_INITTEST="$<TARGET_FILE:inittest>")
  endif()
endforeach()

# The node command and REST suites: the command library, and the start-up
# harness as the other peer.
foreach(suite rpc_net_tests rest_tests)
  if(TARGET ${suite})
    target_link_libraries(${suite} PRIVATE vestralon_rpccmd vestralon_http)
    add_dependencies(${suite} inittest)
    target_compile_definitions(${suite} PRIVATE VESTRALON_INITTEST="$<TARGET_FILE:inittest>")
  endif()
endforeach()

# The mining and chain-steering suite: the command library, and the
# start-up harness for the two-node checks.
if(TARGET rpc_mining_tests)
  target_link_libraries(rpc_mining_tests PRIVATE vestralon_rpccmd)
  add_dependencies(rpc_mining_tests inittest)
  target_compile_definitions(rpc_mining_tests PRIVATE VESTRALON_INITTEST="$<TARGET_FILE:inittest>")
endif()

# The maker of the fuzz harnesses' seed corpora (contrib/fuzz_seeds.sh).
add_executable(fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE vestralon_testutil vestralon_rpccmd vestralon_walletrpc vestralon_http)
target_compile_options(fuzz_seeds PRIVATE ${VESTRALON_WARNINGS})
