#include "editor/KestrunGateEditor.h"
#include "processor/KestrunGateProcessor.h"

namespace kestrungate
{

namespace
{
    /** Read afresh on every opening, so a change in the host's environment applies to the next window.
        Only the exact text "1" forces: no trimming, no case folding, no number parsing.
    */
    bool shouldForceGenericEditor()
    {
        return juce::SystemStats::getEnvironmentVariable ("KESTRUN_GATE_FORCE_GENERIC_EDITOR", "0") == "1";
    }
}

juce::AudioProcessorEditor* KestrunGateProcessor::createEditor()
{
    if (shouldForceGenericEditor())
        return new juce::GenericAudioProcessorEditor (*this);

    // The own editor creates components and starts a timer, which only the message thread may do,
    // or a thread while it holds the message manager's lock: a Linux host's thread that opens the
    // view before the plug-in adopts its run loop makes the editor so.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        return new KestrunGateEditor (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

} // namespace kestrungate
