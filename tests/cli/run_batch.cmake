# Runs kelvara-report with ARGS, standard input from INPUT, and checks its exit
# status, its standard error against a text, and its standard output line by
# line against a file of line beginnings (one per line, same count). The
# beginnings keep the check to the layout and the cells, not to the last
# digit of every statistic.
#   -DREPORT=<binary> -DARGS=<;-list> -DINPUT=<file> -DSTATUS=<n>
#   -DEXPECTED_PREFIXES=<file> -DEXPECTED_ERR=<text>
string(RANDOM LENGTH 12 tag)
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/kelvara-batch-${tag}.out")
execute_process(COMMAND ${REPORT} ${ARGS} INPUT_FILE ${INPUT}
                OUTPUT_FILE ${out_file} ERROR_VARIABLE err RESULT_VARIABLE status)
file(STRINGS ${out_file} out_lines)
file(READ ${out_file} out)
file(REMOVE ${out_file})
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${err}")
endif()
if(NOT err STREQUAL "${EXPECTED_ERR}")
  message(FATAL_ERROR "standard error was:\n${err}\nexpected:\n${EXPECTED_ERR}")
endif()
file(STRINGS ${EXPECTED_PREFIXES} prefixes)
list(LENGTH out_lines out_count)
list(LENGTH prefixes prefix_count)
if(NOT out_count EQUAL prefix_count)
  message(FATAL_ERROR "${out_count} output lines, expected ${prefix_count}:\n${out}")
endif()
math(EXPR last "${out_count} - 1")
foreach(i RANGE ${last})
  list(GET out_lines ${i} line)
  list(GET prefixes ${i} prefix)
  string(LENGTH "${prefix}" length)
  string(SUBSTRING "${line}" 0 ${length} head)
  if(NOT head STREQUAL prefix)
    message(FATAL_ERROR "line ${i} of the output:\n${line}\ndoes not begin with\n${prefix}")
  endif()
endforeach()
