# Builds the Debian package of the build tree with CPack, then reads its
# control fields and contents with dpkg-deb, unpacks it into a temporary root
# and runs the programs from there.
#   -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch dir> -DAPP_ID=<id> -DVERSION=<x.y>
#   -DCPACK=<cpack> -DGOLDEN=<report of 45 15 20 30> -DLICENSE=<LICENSE file>
include(${CMAKE_CURRENT_LIST_DIR}/desktop_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/doc_checks.cmake)

kelvara_require_tool(dpkg dpkg dpkg)
kelvara_require_tool(dpkg_deb dpkg-deb dpkg)
kelvara_require_tool(readelf readelf binutils)

kelvara_make_deb(deb "${CPACK}" "${BUILD_DIR}" "${WORK_DIR}" "${VERSION}")
kelvara_run(arch "${dpkg}" --print-architecture)
string(STRIP "${arch}" arch)

# Control fields.
function(field name out_var)
  kelvara_run(value "${dpkg_deb}" --field "${deb}" ${name})
  string(STRIP "${value}" value)
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()
foreach(check "Package=kelvara" "Version=${VERSION}" "Architecture=${arch}"
              "Section=science" "Maintainer=The Kelvara developers <kelvara@localhost>")
  string(REPLACE "=" ";" pair "${check}")
  list(GET pair 0 name)
  list(GET pair 1 want)
  field(${name} got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${deb}: ${name} is '${got}', expected '${want}'")
  endif()
endforeach()
field(Description description)
string(REPLACE "\n" ";" description_lines "${description}")
list(LENGTH description_lines description_length)
if(description_length LESS 4 OR NOT description MATCHES "^[^\n]*diagnostic test")
  message(FATAL_ERROR "${deb}: the description lacks a summary or a long text:\n${description}")
endif()
# The dependencies come from the libraries the programs link: the C and C++
# run times for both, Qt's widgets for the window program.
field(Depends depends)
foreach(lib libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6)
  if(NOT depends MATCHES "(^|, )${lib}( \\(>= [^)]+\\))?(,|$)")
    message(FATAL_ERROR "${deb}: Depends lacks ${lib}: ${depends}")
  endif()
endforeach()

# Contents.
kelvara_run(listing "${dpkg_deb}" --contents "${deb}")
set(wanted usr/bin/kelvara usr/bin/kelvara-report
    usr/share/applications/${APP_ID}.desktop
    usr/share/metainfo/${APP_ID}.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/kelvara.svg
    usr/share/man/man1/kelvara.1.gz usr/share/man/man1/kelvara-report.1.gz
    usr/share/doc/kelvara/copyright usr/share/doc/kelvara/changelog.gz)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND wanted usr/share/icons/hicolor/${size}x${size}/apps/kelvara.png)
endforeach()
foreach(path IN LISTS wanted)
  string(REPLACE "+" "\\+" path_re "${path}")
  string(REPLACE "." "\\." path_re "${path_re}")
  if(NOT listing MATCHES " \\./${path_re}(\n|$)")
    message(FATAL_ERROR "${deb} does not hold /${path}:\n${listing}")
  endif()
endforeach()

# Unpacked into a temporary root: the same checks as an installed tree, and
# the programs start from there.
set(root "${WORK_DIR}/root")
kelvara_run(out "${dpkg}" -x "${deb}" "${root}")
kelvara_check_desktop_files("${root}" /usr "${APP_ID}" "${VERSION}")
kelvara_check_man_pages("${root}/usr/share/man" kelvara kelvara-report)

foreach(program kelvara kelvara-report)
  kelvara_run(sections "${readelf}" --section-headers --wide "${root}/usr/bin/${program}")
  if(sections MATCHES "\\.symtab")
    message(FATAL_ERROR "/usr/bin/${program} in the package is not stripped")
  endif()
endforeach()

kelvara_run(out "${root}/usr/bin/kelvara-report" --version)
if(NOT out STREQUAL "kelvara-report ${VERSION}\n")
  message(FATAL_ERROR "the packaged kelvara-report --version printed:\n${out}")
endif()
set(report_file "${WORK_DIR}/report.txt")
execute_process(COMMAND "${root}/usr/bin/kelvara-report" 45 15 20 30
                OUTPUT_FILE "${report_file}" RESULT_VARIABLE status)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${report_file}" "${GOLDEN}"
                RESULT_VARIABLE differs)
if(NOT status EQUAL 0 OR differs)
  message(FATAL_ERROR "the packaged kelvara-report 45 15 20 30 exited ${status} "
                      "and its report differs from ${GOLDEN}")
endif()
# The copyright file names the holder of the report's last line, the notice.
file(READ "${report_file}" report)
string(REGEX REPLACE "^.*\n *" "" notice_line "${report}")
kelvara_check_docs("${root}/usr" "${LICENSE}" "${VERSION}" "${notice_line}" "${WORK_DIR}")

# Every library the window program needs is found on this system.
kelvara_run(libs ldd "${root}/usr/bin/kelvara")
if(libs MATCHES "not found")
  message(FATAL_ERROR "the packaged kelvara lacks libraries:\n${libs}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
