# JUCE 8 comes from Debian's source package, unpacked by scripts/setup.sh. Debian's patches make
# JUCE link the system zlib, libpng and libjpeg instead of the copies it strips.
set(GATE_JUCE_DIR "${CMAKE_SOURCE_DIR}/third_party/juce" CACHE PATH "Unpacked JUCE 8 source tree")
if(NOT EXISTS "${GATE_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE not found in ${GATE_JUCE_DIR}: run scripts/setup.sh first")
endif()
add_subdirectory("${GATE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
