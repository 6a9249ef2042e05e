# Installs the build into a temporary prefix with `cmake --install` and
# checks what a desktop finds there.
#   -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch dir> -DAPP_ID=<id> -DVERSION=<x.y>
#   -DLICENSE=<LICENSE file>
include(${CMAKE_CURRENT_LIST_DIR}/desktop_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/doc_checks.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(root "${WORK_DIR}/root")
kelvara_run(out "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${root}/usr")
kelvara_check_desktop_files("${root}" /usr "${APP_ID}" "${VERSION}")

# The manual pages, compressed, and the copyright file and changelog.
kelvara_check_man_pages("${root}/usr/share/man" kelvara kelvara-report)

# The installed command line works from its new place.
kelvara_run(out "${root}/usr/bin/kelvara-report" --version)
if(NOT out STREQUAL "kelvara-report ${VERSION}\n")
  message(FATAL_ERROR "installed kelvara-report --version printed:\n${out}")
endif()
kelvara_run(report "${root}/usr/bin/kelvara-report" 45 15 20 30)
string(REGEX REPLACE "^.*\n *" "" notice_line "${report}")
kelvara_check_docs("${root}/usr" "${LICENSE}" "${VERSION}" "${notice_line}" "${WORK_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
