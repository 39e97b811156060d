#pragma once

// The VST3 interfaces the test host talks to directly. JUCE bundles the SDK's headers and, with
// VST3 hosting enabled, compiles the interface identifiers into juce_audio_processors, so only the
// declarations are needed here.
#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wconversion",
                                     "-Wextra-semi",
                                     "-Wfloat-equal",
                                     "-Wnon-virtual-dtor",
                                     "-Wshadow",
                                     "-Wsign-conversion",
                                     "-Wunused-parameter",
                                     "-Wzero-as-null-pointer-constant")

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
