# Renders a manual page with groff, every warning on, and fails on any
# warning or error.  -DPAGE=<page>
find_program(groff groff)
if(NOT groff)
  message(FATAL_ERROR "groff is not installed (Debian: groff, from scripts/ensure-deps.sh test)")
endif()
# -t: the tables go through tbl first, as man does for a page marked '\" t.
execute_process(COMMAND ${groff} -t -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} exited ${status}:\n${warnings}")
endif()
file(STRINGS ${PAGE} first LIMIT_COUNT 1)
if(NOT first STREQUAL "'\\\" t")
  message(FATAL_ERROR "${PAGE} does not begin with '\\\" t, so man would not run tbl")
endif()
# man itself, as a reader runs it, when man-db is there.
find_program(man man)
if(man)
  execute_process(COMMAND ${man} --warnings -l ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "man -l ${PAGE} exited ${status}:\n${warnings}")
  endif()
else()
  message(FATAL_ERROR "man is not installed (Debian: man-db, from scripts/ensure-deps.sh test)")
endif()
