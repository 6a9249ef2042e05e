# The golden-file tests of kelvara-report, run on any build of the command:
# the native binary here, the WebAssembly one through node in tests/web.
#   kelvara_add_golden_tests(PREFIX COMMAND...) adds PREFIX.golden_report_45_15_20_30
#   and the others, running COMMAND (the program, or an interpreter and its script).
set(KELVARA_CLI_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(kelvara_add_golden_tests prefix)
  set(report "${ARGN}")
  set(dir ${KELVARA_CLI_TEST_DIR})
  # The real binary, byte for byte.
  add_test(NAME ${prefix}.golden_report_45_15_20_30
    COMMAND ${CMAKE_COMMAND} "-DREPORT=${report}" "-DARGS=45;15;20;30"
            -DSTATUS=0 -DEXPECTED_OUT=${dir}/golden/report_45_15_20_30.txt
            -DEXPECTED_ERR= -P ${dir}/run_report.cmake)
  add_test(NAME ${prefix}.empty_table_stops
    COMMAND ${CMAKE_COMMAND} "-DREPORT=${report}" -DARGS=EMPTY4 -DSTATUS=1
            "-DEXPECTED_ERR=No data entered. Cannot calculate.\n"
            -P ${dir}/run_report.cmake)
  add_test(NAME ${prefix}.ci_golden_45_15_20_30
    COMMAND ${CMAKE_COMMAND} "-DREPORT=${report}" "-DARGS=--ci;45;15;20;30"
            -DSTATUS=0 -DEXPECTED_OUT=${dir}/golden/ci_45_15_20_30.txt
            -DEXPECTED_ERR= -P ${dir}/run_report.cmake)
  # --batch: standard input through "-", a named file, and no progress line,
  # since standard error is no terminal here.
  add_test(NAME ${prefix}.batch_stdin_bad_rows
    COMMAND ${CMAKE_COMMAND} "-DREPORT=${report}" "-DARGS=--batch;-"
            -DINPUT=${dir}/data/batch_mixed.csv -DSTATUS=3
            -DEXPECTED_PREFIXES=${dir}/golden/batch_mixed.prefixes
            "-DEXPECTED_ERR=kelvara-report: line 3: cell b is not a number: \"x\"\nkelvara-report: line 5: expected 5 fields (id,a,b,c,d), found 4\n"
            -P ${dir}/run_batch.cmake)
  add_test(NAME ${prefix}.batch_file_ci
    COMMAND ${CMAKE_COMMAND} "-DREPORT=${report}"
            "-DARGS=--ci;--batch;${dir}/data/batch_plain.csv"
            -DINPUT=/dev/null -DSTATUS=0
            -DEXPECTED_PREFIXES=${dir}/golden/batch_plain_ci.prefixes
            -DEXPECTED_ERR= -P ${dir}/run_batch.cmake)
endfunction()
