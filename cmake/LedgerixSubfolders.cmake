# ledgerix_add_subfolders(): adds every folder below the calling one that has a
# CMakeLists.txt of its own, so that a new test suite, tool, fuzz target or benchmark group
# needs no edit above its folder.
function(ledgerix_add_subfolders)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${entries})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
