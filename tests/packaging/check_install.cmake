# Installs the build into a temporary prefix with `cmake --install` and
# checks what a desktop finds there.
#   -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch dir> -DAPP_ID=<id> -DVERSION=<x.y>
include(${CMAKE_CURRENT_LIST_DIR}/desktop_checks.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(root "${WORK_DIR}/root")
kelvara_run(out "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${root}/usr")
kelvara_check_desktop_files("${root}" /usr "${APP_ID}" "${VERSION}")

# The manual pages.
foreach(page kelvara kelvara-report)
  if(NOT EXISTS "${root}/usr/share/man/man1/${page}.1")
    message(FATAL_ERROR "cmake --install put no manual page ${page}(1) in share/man/man1")
  endif()
endforeach()

# The installed command line works from its new place.
kelvara_run(out "${root}/usr/bin/kelvara-report" --version)
if(NOT out STREQUAL "kelvara-report ${VERSION}\n")
  message(FATAL_ERROR "installed kelvara-report --version printed:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
