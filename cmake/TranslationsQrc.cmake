# The resource file of the GUI's translations: one entry
# `<file alias="<lang>">locale/vestralon_<lang>.qm</file>` under the prefix
# /translations for each catalogue locale/vestralon_<lang>.ts, in name order.
# Only languages with a catalogue in the tree are compiled in, so the
# language list offers no language that shows nothing but English.
#
# Included by src/qt/CMakeLists.txt; also a script
# (`cmake -DTS_DIR=<dir> -DOUT=<qrc> -P TranslationsQrc.cmake`) for the test
# that a catalogue added to the folder reaches the resources.

function(vestralon_translations_qrc_text out_var)
  set(entries)
  foreach(ts IN LISTS ARGN)
    get_filename_component(base ${ts} NAME_WE)
    string(REGEX REPLACE "^vestralon_" "" lang "${base}")
    string(APPEND entries "    <file alias=\"${lang}\">locale/${base}.qm</file>\n")
  endforeach()
  set(${out_var} "<!DOCTYPE RCC><RCC version=\"1.0\">
<!-- Made by cmake/TranslationsQrc.cmake from the catalogues in src/qt/locale/. -->
<qresource prefix=\"/translations\">
${entries}</qresource>
</RCC>
" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)

function(vestralon_translation_catalogues out_var ts_dir)
  file(GLOB ts_files CONFIGURE_DEPENDS ${ts_dir}/vestralon_*.ts)
  list(SORT ts_files)
  set(${out_var} ${ts_files} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT TS_DIR OR NOT OUT)
    message(FATAL_ERROR "usage: cmake -DTS_DIR=<dir> -DOUT=<qrc> -P TranslationsQrc.cmake")
  endif()
  file(GLOB ts_files ${TS_DIR}/vestralon_*.ts)
  list(SORT ts_files)
  vestralon_translations_qrc_text(text ${ts_files})
  vestralon_write_if_changed(${OUT} "${text}")
endif()
