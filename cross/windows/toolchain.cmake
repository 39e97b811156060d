# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 GCC (POSIX threads) against the
# mingw-w64 v12 headers and import libraries that cross/windows/prepare.sh unpacks. Debian 12's own
# v10 headers stay out of the search path (-nostdinc), so nothing mixes the two versions.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GATE_WIN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GATE_WIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GATE_WIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER "${CMAKE_CURRENT_LIST_DIR}/windres-wrapper.sh")

get_filename_component(GATE_WIN_CROSS_DIR "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
get_filename_component(GATE_WIN_ROOT "${GATE_WIN_CROSS_DIR}/../.." ABSOLUTE)
set(GATE_WIN_THIRD_PARTY "${GATE_WIN_ROOT}/third_party/windows")
set(GATE_WIN_SYSROOT "${GATE_WIN_THIRD_PARTY}/mingw-w64/usr/${GATE_WIN_TRIPLE}")
set(GATE_WIN_PREFIX "${GATE_WIN_THIRD_PARTY}/prefix")
set(GATE_WIN_GCC_DIR "/usr/lib/gcc/${GATE_WIN_TRIPLE}/12-posix")

if(NOT EXISTS "${GATE_WIN_SYSROOT}/include/windows.h")
    message(FATAL_ERROR "mingw-w64 v12 not found in ${GATE_WIN_SYSROOT}: run cross/windows/prepare.sh first")
endif()

# Search order: our stand-ins, the C++ library, GCC's own headers, the v12 Windows headers, then
# the libraries built for MinGW by prepare.sh.
set(_gate_c_includes
    "${GATE_WIN_CROSS_DIR}/include"
    "${GATE_WIN_GCC_DIR}/include"
    "${GATE_WIN_GCC_DIR}/include-fixed"
    "${GATE_WIN_SYSROOT}/include"
    "${GATE_WIN_PREFIX}/include")
set(_gate_cxx_includes
    "${GATE_WIN_CROSS_DIR}/include"
    "${GATE_WIN_GCC_DIR}/include/c++"
    "${GATE_WIN_GCC_DIR}/include/c++/${GATE_WIN_TRIPLE}"
    "${GATE_WIN_GCC_DIR}/include/c++/backward"
    "${GATE_WIN_GCC_DIR}/include"
    "${GATE_WIN_GCC_DIR}/include-fixed"
    "${GATE_WIN_SYSROOT}/include"
    "${GATE_WIN_PREFIX}/include")
list(TRANSFORM _gate_c_includes PREPEND "-isystem ")
list(TRANSFORM _gate_cxx_includes PREPEND "-isystem ")
list(JOIN _gate_c_includes " " _gate_c_includes)
list(JOIN _gate_cxx_includes " " _gate_cxx_includes)

set(CMAKE_C_FLAGS_INIT "-nostdinc ${_gate_c_includes}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc ${_gate_cxx_includes}")
set(CMAKE_RC_FLAGS_INIT "-I \"${GATE_WIN_SYSROOT}/include\"")

# crt2.o and friends come from v12 too (-B). The C++ runtime, libgcc and winpthread are linked
# statically: a plug-in module must not depend on MinGW DLLs that a Windows host does not have.
set(_gate_link "-B${GATE_WIN_SYSROOT}/lib -L${GATE_WIN_SYSROOT}/lib -L${GATE_WIN_PREFIX}/lib -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_gate_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_gate_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_gate_link}")

set(CMAKE_FIND_ROOT_PATH "${GATE_WIN_PREFIX}" "${GATE_WIN_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs that the build itself runs (JUCE's VST3 helper, test discovery) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${GATE_WIN_CROSS_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wine")

# What only the Gate project needs for JUCE on MinGW; other projects built with this file
# (the libraries in prepare.sh) do without it.
set(CMAKE_PROJECT_Gate_INCLUDE "${GATE_WIN_CROSS_DIR}/gate-project.cmake")
