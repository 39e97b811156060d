# JUCE is large; a shared ccache lets CI, sanitizer folders and local sessions reuse each other's
# objects. The launcher makes paths relative, so clones in other folders hit the cache too.
find_program(GATE_CCACHE ccache)
if(GATE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/ccache-launcher.sh")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/ccache-launcher.sh")
endif()
