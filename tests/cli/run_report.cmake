# Runs kelvara-report with ARGS and checks its exit status, its standard output
# against a file byte for byte, and its standard error against a text.
#   -DREPORT=<binary> -DARGS=<;-list> -DSTATUS=<n> -DEXPECTED_OUT=<file> -DEXPECTED_ERR=<text>
string(RANDOM LENGTH 12 tag)
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/kelvara-report-${tag}.out")
# A CMake list cannot hold empty elements; ARGS=EMPTY4 stands for four "".
if(ARGS STREQUAL "EMPTY4")
  execute_process(COMMAND ${REPORT} "" "" "" ""
                  OUTPUT_FILE ${out_file} ERROR_VARIABLE err RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${REPORT} ${ARGS}
                  OUTPUT_FILE ${out_file} ERROR_VARIABLE err RESULT_VARIABLE status)
endif()
file(READ ${out_file} out)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${err}")
endif()
if(DEFINED EXPECTED_OUT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out_file} ${EXPECTED_OUT}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "standard output differs from ${EXPECTED_OUT}:\n${out}")
  endif()
else()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "unexpected standard output:\n${out}")
  endif()
endif()
file(REMOVE ${out_file})
if(NOT err STREQUAL "${EXPECTED_ERR}")
  message(FATAL_ERROR "standard error was:\n${err}\nexpected:\n${EXPECTED_ERR}")
endif()
