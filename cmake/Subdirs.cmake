# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order, so that each
# subsystem's tests or benchmarks live in their own folder without a shared list to edit.
function(traxelo_add_subdirs dir)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT entries)
  foreach(e ${entries})
    if(IS_DIRECTORY ${dir}/${e} AND EXISTS ${dir}/${e}/CMakeLists.txt)
      add_subdirectory(${dir}/${e})
    endif()
  endforeach()
endfunction()
