# The WebAssembly build inside a native build, for the web tests: the same
# sources cross-built with cmake/wasm32-wasi.cmake (as the preset wasm does)
# into <build>/wasm, when this machine has the wasm32 toolchain and node.
# Sets KELVARA_WEB_BUILT, and KELVARA_WASM_DIR and KELVARA_NODE with it.
set(KELVARA_WEB_BUILT OFF)
find_program(KELVARA_NODE node)
find_program(KELVARA_WASM_CLANG clang++-19)
find_program(KELVARA_WASM_OPT wasm-opt)
find_file(KELVARA_WASM_LIBCXX libc++.a PATHS /usr/lib/llvm-19/lib/wasm32-wasi NO_DEFAULT_PATH)
find_file(KELVARA_WASM_LIBC libc.a PATHS /usr/lib/wasm32-wasi NO_DEFAULT_PATH)
if(NOT (KELVARA_NODE AND KELVARA_WASM_CLANG AND KELVARA_WASM_LIBCXX AND KELVARA_WASM_LIBC
        AND KELVARA_WASM_OPT))
  message(STATUS "No WebAssembly build: node, clang-19, the wasm32 libraries or Binaryen's "
                 "wasm-opt are missing (scripts/ensure-deps.sh test installs them)")
  return()
endif()

include(ExternalProject)
set(KELVARA_WASM_DIR ${CMAKE_BINARY_DIR}/wasm)
ExternalProject_Add(kelvara_wasm
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${KELVARA_WASM_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/wasm32-wasi.cmake
             -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KELVARA_WASM_DIR}/cli/kelvara-report.wasm ${KELVARA_WASM_DIR}/web/kelvara.html
                   ${KELVARA_WASM_DIR}/web/kelvara-page.wasm)
set(KELVARA_WEB_BUILT ON)
