# pkg_check_modules with an imported target whose flags are the same on
# every configure.
#
# CMake's FindPkgConfig moves `-isystem` directories out of a module's other
# flags into its include directories only when it runs pkg-config, which is
# on the first configure; later configures build the imported target from
# the cached results, where those directories are still compile options. The
# compile command of everything that links the module then changes between
# the first and the second configure, and the whole tree is compiled again.
# Here the target's include directories and options are set from the cached
# results, the same way each time.
function(vestralon_pkg_check_modules prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  set(includes $CACHE{${prefix}_INCLUDE_DIRS})
  set(options)
  set(other $CACHE{${prefix}_CFLAGS_OTHER})
  set(next_is_isystem FALSE)
  foreach(flag IN LISTS other)
    if(next_is_isystem)
      list(APPEND includes "${flag}")
      set(next_is_isystem FALSE)
    elseif(flag STREQUAL "-isystem")
      set(next_is_isystem TRUE)
    elseif(flag MATCHES "^-isystem(.+)$")
      list(APPEND includes "${CMAKE_MATCH_1}")
    else()
      list(APPEND options "${flag}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES includes)
  set_target_properties(PkgConfig::${prefix} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_COMPILE_OPTIONS "${options}")
endfunction()
