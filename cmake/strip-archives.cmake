# Run by CPack once the files are installed in its staging tree: the static
# archives lose their debug information, as in Debian's own packages (the
# shared libraries and the programs CPACK_STRIP_FILES strips whole).
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_DIRECTORY}/*.a")
foreach(archive IN LISTS archives)
  execute_process(COMMAND strip --strip-debug "${archive}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip --strip-debug ${archive} failed")
  endif()
endforeach()
