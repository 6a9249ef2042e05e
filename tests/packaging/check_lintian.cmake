# Builds the Debian package of the build tree with CPack and checks it with
# Debian's own checker, lintian, with every tag shown (pedantic and
# informational ones too).
#   -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch dir> -DVERSION=<x.y> -DCPACK=<cpack>
#
# Fails on any error but one, and on any warning: the project has no mail
# address of its own yet, so the maintainer's (kelvara@localhost) is the
# one error that stays, reported for the Maintainer field (bogus-mail-host)
# and for the changelog's entries, which name the same maintainer
# (bogus-mail-host-in-debian-changelog). Tags below warning level are
# printed, not failed on; those seen with lintian 2.116 come from the
# compiler and linker flags of the whole build, which does not add Debian's
# hardening flags (hardening-no-bindnow, hardening-no-fortify-functions).
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/desktop_checks.cmake)

kelvara_require_tool(lintian lintian lintian)
kelvara_require_tool(dpkg_deb dpkg-deb dpkg)
set(allowed_errors bogus-mail-host bogus-mail-host-in-debian-changelog)

kelvara_make_deb(deb "${CPACK}" "${BUILD_DIR}" "${WORK_DIR}" "${VERSION}")
# The allowed errors must be about the maintainer's address, no other.
kelvara_run(maintainer "${dpkg_deb}" --field "${deb}" Maintainer)
if(NOT maintainer MATCHES "<([^>]+)>")
  message(FATAL_ERROR "${deb}: the maintainer has no mail address: ${maintainer}")
endif()
set(address "${CMAKE_MATCH_1}")
# The tags decide, not the exit status, which would count the allowed error
# too: 0 is a run without a failure, 1 a failure to run.
execute_process(COMMAND "${lintian}" --pedantic --display-info --display-experimental
                        --tag-display-limit 0 --fail-on none "${deb}"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
message(STATUS "lintian ${deb}:\n${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian did not run (${status}):\n${errors}")
endif()

set(failures)
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([EW]): kelvara[^:]*: ([^ ]+)")
    set(level "${CMAKE_MATCH_1}")
    set(tag "${CMAKE_MATCH_2}")
    string(FIND "${line} " " ${address} " about_address)
    if(NOT (level STREQUAL "E" AND tag IN_LIST allowed_errors AND about_address GREATER -1))
      list(APPEND failures "${line}")
    endif()
  elseif(line MATCHES "^[EW]: ")
    list(APPEND failures "${line}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "lintian found in ${deb}:\n${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
