# Suites that must run in a special process setting. Included by
# src/test/CMakeLists.txt after every <name>_tests program is defined.

# The locked-memory pool with page locking refused by the kernel: a
# locked-memory limit of 0, and, when run as root, without CAP_IPC_LOCK
# (which would let root lock past any limit).
if(TARGET lockedpool_tests)
  add_test(NAME lockedpool_locking_refused
    COMMAND sh -c "if [ \"$(id -u)\" = 0 ]; then exec setpriv --bounding-set=-ipc_lock --inh-caps=-ipc_lock \"$@\"; else exec \"$@\"; fi"
      sh prlimit --memlock=0:0 $<TARGET_FILE:lockedpool_tests> --gtest_filter=LockingRefused.*)
  set_tests_properties(lockedpool_locking_refused PROPERTIES
    ENVIRONMENT "VESTRALON_EXPECT_MEMLOCK_REFUSED=1"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
endif()

# The chain-state database under a file-size limit, with SIGXFSZ ignored (an
# ignored signal stays ignored across exec), so that a batch past the limit
# fails with an I/O error as on a full disk.
if(TARGET txdb_tests)
  add_test(NAME txdb_chainstate_write_failure
    COMMAND sh -c "trap '' XFSZ; exec prlimit --fsize=524288:524288 \"$@\"" sh
      $<TARGET_FILE:txdb_tests> --gtest_filter=TxdbTest.FailedChainstateWriteStopsFurtherWrites)
  set_tests_properties(txdb_chainstate_write_failure PROPERTIES
    ENVIRONMENT "VESTRALON_EXPECT_FSIZE_LIMIT=1"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
endif()

# A flush whose block-tree batch fails on a full disk (file-size limit as
# above): the dirty sets and the coins cache stay for a later flush.
if(TARGET flush_tests)
  add_test(NAME flush_index_write_failure
    COMMAND sh -c "trap '' XFSZ; exec prlimit --fsize=524288:524288 \"$@\"" sh
      $<TARGET_FILE:flush_tests> --gtest_filter=FlushState.FailedIndexWriteKeepsTheDirtySetsAndTheCoins)
  set_tests_properties(flush_index_write_failure PROPERTIES
    ENVIRONMENT "VESTRALON_EXPECT_FSIZE_LIMIT=1"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
endif()
