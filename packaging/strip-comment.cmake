# Run by CPack on the staged files, before it makes the package: removes the
# compiler's version note (the .comment section) from the programs, which
# CPack's strip leaves in and Debian's own packaging tools take out.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs in ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KELVARA_OBJCOPY}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy --remove-section=.comment ${program} failed:\n${errors}")
  endif()
endforeach()
