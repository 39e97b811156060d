# Included right after project(Gate) when configuring with cross/windows/toolchain.cmake: what JUCE 8
# needs to build with MinGW-w64 GCC. MSVC builds never see this file.

set(GATE_JUCE_DIR "${GATE_WIN_ROOT}/third_party/juce-win" CACHE PATH "Unpacked JUCE 8 source tree")

# The Windows 10 SDK level whose Direct2D, DirectWrite and UI Automation declarations JUCE uses.
# JUCE refuses __MINGW32__ by design; JUCE_64BIT is what it would take from _MSC_VER/_WIN64.
add_compile_definitions(
    NTDDI_VERSION=0x0A000007
    JUCE_64BIT=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0)
add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-U__MINGW32__>"
    "$<$<COMPILE_LANGUAGE:CXX>:--include=${GATE_WIN_CROSS_DIR}/include/GateMinGWCompat.h>")

# GCC ignores #pragma comment (lib), so the Win32 import libraries JUCE asks for are named here.
# Debian's JUCE links the image libraries from the system; these are the MinGW builds of prepare.sh.
link_libraries(
    png16 jpeg z
    sapi version winmm wininet ws2_32 shlwapi imm32 dwmapi comctl32 comdlg32 ole32 oleaut32 uuid
    shell32 user32 gdi32 advapi32 rpcrt4 setupapi dxgi d2d1 d3d11 dcomp dwrite dxguid windowscodecs
    uiautomationcore iphlpapi netapi32 crypt32 wsock32 dbghelp kernel32)

# No symbol table in the shipped module, as with MSVC release builds.
add_link_options("$<$<CONFIG:Release>:-s>")

# The engine's output for fixed material, compared with the same program built natively
# (scripts/test-windows.sh): the engine built by MinGW must sound exactly as the Linux one.
set(_gate_engine "${CMAKE_SOURCE_DIR}/src/processor")
add_executable(GateEngineRender
    "${GATE_WIN_CROSS_DIR}/EngineRender.cpp"
    "${_gate_engine}/GainSmoother.cpp"
    "${_gate_engine}/GateEngine.cpp"
    "${_gate_engine}/GateStateMachine.cpp"
    "${_gate_engine}/LevelDetector.cpp"
    "${_gate_engine}/LookaheadDelay.cpp")
target_include_directories(GateEngineRender PRIVATE "${CMAKE_SOURCE_DIR}/src")
set_target_properties(GateEngineRender PROPERTIES OUTPUT_NAME engine-render)

# JUCE's VST3 helper, run under Wine during the build to write moduleinfo.json, has a wmain.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _gate_windows_finish)
function(_gate_windows_finish)
    if(TARGET juce_vst3_helper)
        target_link_options(juce_vst3_helper PRIVATE -municode)
    endif()
    # With the warning suppressions gone (GateMinGWCompat.h), JUCE would bury the project's
    # warnings in thousands of its own: its translation units build without warnings, in every
    # directory that compiles them, and its headers count as system headers.
    file(GLOB _juce_sources "${GATE_JUCE_DIR}/modules/juce_*/juce_*.cpp" "${GATE_JUCE_DIR}/modules/juce_*/juce_*.c")
    set(_directories "${CMAKE_SOURCE_DIR}")
    set(_pending "${CMAKE_SOURCE_DIR}")
    while(_pending)
        list(POP_FRONT _pending _directory)
        get_property(_children DIRECTORY "${_directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND _directories ${_children})
        list(APPEND _pending ${_children})
    endwhile()
    set_source_files_properties(${_juce_sources} DIRECTORY ${_directories} PROPERTIES COMPILE_OPTIONS "-w;-Wno-misleading-indentation")

    get_property(_juce_targets DIRECTORY "${GATE_JUCE_DIR}/modules" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _juce_targets)
        get_target_property(_dirs ${_target} INTERFACE_INCLUDE_DIRECTORIES)
        if(_dirs)
            set_property(TARGET ${_target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_dirs})
        endif()
    endforeach()
endfunction()
