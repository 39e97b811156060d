# JUCE is large; a shared ccache lets CI and local sessions reuse each other's objects.
find_program(GATE_CCACHE ccache)
if(GATE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${GATE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${GATE_CCACHE}")
endif()
