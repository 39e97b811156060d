# GATE_SANITIZE takes a comma list for -fsanitize= (for example "address,undefined" or "thread").
# Sanitized builds live in their own build folders; the flags apply to everything, JUCE included,
# so that instrumented and uninstrumented code never mix.
set(GATE_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (empty: none)")
if(GATE_SANITIZE)
    add_compile_options(-fsanitize=${GATE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${GATE_SANITIZE})
endif()
