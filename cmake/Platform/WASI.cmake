# CMake 3.25 knows no WASI platform: programs are .wasm files, there are no
# shared libraries, and header-only libraries of the host (fast_float) are
# looked for where a Unix keeps them.
include(Platform/UnixPaths)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
