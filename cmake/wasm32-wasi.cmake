# Cross build for WebAssembly (wasm32-wasi) with Debian's clang-19, lld-19,
# wasi-libc and the wasm32 libc++/libc++abi/compiler-rt packages (C++ only).
set(CMAKE_SYSTEM_NAME WASI)  # described in Platform/WASI.cmake beside this file
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(triple wasm32-wasi)
find_program(KELVARA_WASM_CXX NAMES clang++-19 REQUIRED)
set(CMAKE_CXX_COMPILER ${KELVARA_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET ${triple})

# wasi-libc puts its headers in /usr/include/wasm32-wasi and its libraries in
# /usr/lib/wasm32-wasi, which is where clang looks for a sysroot of /usr.
set(CMAKE_SYSROOT /usr)

# lld's wasm-ld, no exceptions (the wasm32 libc++ is built without them),
# and no names or debug sections in an optimised module.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# Built for size: the page carries the engine in its one file and a browser
# unpacks and compiles it before the page can calculate.
# (The compiler's own defaults would add -O3 after an initial value.)
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "Flags of a Release build")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
# The stack of the WASI command and of the page's module alike (each links
# with it): 8 MiB, what a native thread gets. The linker's default of 64 KiB
# ran out when the command pooled 15 studies or more.
set(KELVARA_WASM_STACK_SIZE 8388608)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--strip-all")

# Headers and libraries come from the sysroot; programs run on the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
