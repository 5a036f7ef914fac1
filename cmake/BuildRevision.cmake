# The source revision built into the version text (src/util/clientversion.cpp).
#
# Included from src/CMakeLists.txt, this adds a step that runs on every build
# and runs this same file in script mode, which writes build_revision.h with
# BUILD_REVISION, the first 12 hexadecimal digits of the checked-out commit.
# The header is rewritten only when the revision changed, so an unchanged
# checkout recompiles nothing. Outside a git checkout (or without git) the
# header is left empty and the version text carries a fixed placeholder.

if(CMAKE_SCRIPT_MODE_FILE)
  set(content "")
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse HEAD
      OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(rc EQUAL 0 AND rev MATCHES "^[0-9a-f]+$")
      string(LENGTH "${rev}" len)
      if(len GREATER_EQUAL 12)
        string(SUBSTRING "${rev}" 0 12 rev)
        set(content "#define BUILD_REVISION \"${rev}\"\n")
      endif()
    endif()
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)
  vestralon_write_if_changed(${OUTPUT} "${content}")
  return()
endif()

set(VESTRALON_REVISION_DIR ${CMAKE_CURRENT_BINARY_DIR}/obj)
add_custom_target(vestralon_build_revision
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${VESTRALON_REVISION_DIR}/build_revision.h -P ${CMAKE_CURRENT_LIST_FILE}
  BYPRODUCTS ${VESTRALON_REVISION_DIR}/build_revision.h
  VERBATIM)
get_target_property(_vestralon_util_type vestralon_util TYPE)
if(NOT _vestralon_util_type STREQUAL "INTERFACE_LIBRARY")
  add_dependencies(vestralon_util vestralon_build_revision)
  target_include_directories(vestralon_util PRIVATE ${VESTRALON_REVISION_DIR})
endif()
