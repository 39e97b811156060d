#include "processor/KestrunGateProcessor.h"

namespace kestrungate
{

juce::AudioProcessorEditor* KestrunGateProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

} // namespace kestrungate
