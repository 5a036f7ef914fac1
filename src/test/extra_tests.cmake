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

# The node command suites call the command tables directly; the raw
# transaction suite also drives two start-up harness nodes.
foreach(t rpc_rawtransaction_tests rpc_misc_tests)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE vestralon_rpccmd)
  endif()
endforeach()
if(TARGET rpc_rawtransaction_tests)
  add_dependencies(rpc_rawtransaction_tests inittest)
  target_compile_definitions(rpc_rawtransaction_tests PRIVATE VESTRALON_INITTEST="$<TARGET_FILE:inittest>")
endif()

# The history's "This week" filter on a Sunday: libfaketime (Debian's
# faketime) starts the clock on Sunday 2027-01-03 for the whole program.
set(VESTRALON_LIBFAKETIME /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1)
if(TARGET qt_historyweek_tests AND EXISTS ${VESTRALON_LIBFAKETIME})
  set(preload ${VESTRALON_LIBFAKETIME})
  if(VESTRALON_SANITIZE) # the sanitizer's runtime must be the first library loaded
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE libasan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload "${libasan}:${preload}")
  endif()
  add_test(NAME qt_historyweek_on_sunday
    COMMAND $<TARGET_FILE:qt_historyweek_tests> --gtest_filter=HistoryWeekTest.ThisWeekOnASundayStartsOnMonday)
  set_tests_properties(qt_historyweek_on_sunday PROPERTIES
    ENVIRONMENT "VESTRALON_EXPECT_SUNDAY=1;TZ=UTC;LD_PRELOAD=${preload};FAKETIME=@2027-01-03 10:00:00;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/src/qt/test/lsan_qt.supp:print_suppressions=0"
    FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
endif()
