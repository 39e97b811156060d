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

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace gatehost
{

/** The text of one of the SDK's fixed-size UTF-16 strings. */
inline juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** queryInterface of a test's object that implements one interface and counts no references. */
template <typename Interface>
Steinberg::tresult queryOwnInterface (Interface* self, const Steinberg::TUID queriedIid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (queriedIid, Interface::iid)
        || Steinberg::FUnknownPrivate::iidEqual (queriedIid, Steinberg::FUnknown::iid))
    {
        *obj = self;
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

/** The object's Interface, with a reference the caller releases; null if it has none. */
template <typename Interface>
Interface* queryFrom (Steinberg::FUnknown* object)
{
    Interface* result = nullptr;

    if (object == nullptr
        || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return nullptr;

    return result;
}

} // namespace gatehost
