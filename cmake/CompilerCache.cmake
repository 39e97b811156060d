# JUCE is large; a shared ccache lets CI, sanitizer folders and local sessions reuse each other's
# objects. The base directory makes paths relative, so clones in other folders hit the cache too.
find_program(GATE_CCACHE ccache)
if(GATE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "${GATE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "${GATE_CCACHE}")
endif()
