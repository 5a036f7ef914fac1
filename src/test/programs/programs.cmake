# Test-only programs, built with the tests and never installed. Included by
# src/test/CMakeLists.txt after every <name>_tests program is defined.

# The headless start-up harness and the suites that drive it: the start-up
# and JSON-RPC over HTTP suites through its test-only options, the network
# suites as the listening node their peers talk to, the command suites as a
# second node or as the server they call over HTTP.
add_executable(inittest ${CMAKE_CURRENT_LIST_DIR}/inittest.cpp)
target_link_libraries(inittest PRIVATE vestralon_init)
target_compile_options(inittest PRIVATE ${VESTRALON_WARNINGS})
foreach(suite init_tests init_main_tests init_node_tests httprpc_tests rpc_hostile_tests
              p2p_node_tests p2p_timeout_tests net_outbound_tests p2p_sync_tests p2p_cmpct_tests p2p_load_tests
              rpc_net_tests rest_tests rpc_mining_tests rpc_rawtransaction_tests
              rpc_blockchain_http_tests rpc_wallet_http_tests rpc_wallet_dump_http_tests
              rpc_wallet_fund_http_tests rpc_wallet_history_http_tests index_recovery_tests chainmaint_tests
              disk_full_tests)
  if(TARGET ${suite})
    add_dependencies(${suite} inittest)
    target_compile_definitions(${suite} PRIVATE VESTRALON_INITTEST="$<TARGET_FILE:inittest>")
  endif()
endforeach()

# The power-cut simulation and the campaigns that run the node under it.
# The layer interposes the C library's file calls, which a sanitizer's
# runtime intercepts before it, so it runs in the plain build only.
if(NOT VESTRALON_SANITIZE AND NOT VESTRALON_TSAN)
  include(${CMAKE_CURRENT_LIST_DIR}/../powercut/powercut.cmake)
endif()

# The maker of the fuzz harnesses' seed corpora (contrib/fuzz_seeds.sh).
add_executable(fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE vestralon_testutil)
target_compile_options(fuzz_seeds PRIVATE ${VESTRALON_WARNINGS})
