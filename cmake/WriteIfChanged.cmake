# vestralon_write_if_changed(path content): writes `content` to `path` only
# when it differs from what is there (or the file is missing), so what is
# built from a generated file stays up to date when a configure or a build
# step makes the same file again.
function(vestralon_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()
