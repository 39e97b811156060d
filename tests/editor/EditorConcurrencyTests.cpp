#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace kestrungate;
using Access = KestrunGateEditorTestAccess;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    /** Runs processBlock as a host's audio thread does, under the processor's callback lock, with
        bursts of tone and silence so the gate keeps changing state.
    */
    class AudioThread
    {
    public:
        explicit AudioThread (KestrunGateProcessor& p) : processor (p)
        {
            processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
            processor.releaseResources();
        }

        int blocksProcessed() const { return blocks.load(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;

            for (int block = 0; ! stop; ++block)
            {
                const auto amplitude = (block / 40) % 2 == 0 ? 0.5f : 0.0f;

                for (int i = 0; i < blockSize; ++i, phase += 0.13)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, amplitude * (float) std::sin (phase));

                {
                    const juce::ScopedLock lock (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }

                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        }

        KestrunGateProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    std::vector<float> parameterValues (KestrunGateProcessor& p)
    {
        std::vector<float> values;
        for (auto* param : p.getParameters())
            values.push_back (param->getValue());
        return values;
    }
}

TEST (EditorConcurrency, OpeningAndClosingWhileAudioRunsIsSafeAndLeavesTheProcessorAlone)
{
    KestrunGateProcessor processor;

    // Away from the defaults, so an attachment that pushed a value would show.
    for (const auto& [id, value] : { std::pair ("threshold", -33.3f), std::pair ("attack", 4.2f), std::pair ("release", 77.0f) })
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    const auto valuesBefore = parameterValues (processor);
    juce::MemoryBlock stateBefore;
    processor.getStateInformation (stateBefore);

    AudioThread audio (processor);

    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE (round);

        // As the plug-in wrapper opens and closes the host's view. Owned here, so that a failed
        // check still closes it before the processor goes.
        std::unique_ptr<juce::AudioProcessorEditor> view (processor.createEditorIfNeeded());
        auto* editor = dynamic_cast<KestrunGateEditor*> (view.get());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);

        // Until its first tick the label keeps its starting colour; a tick always changes it. Every
        // third editor closes before it could tick; the others wait for their first tick.
        const auto startColour = Access::stateLabel (*editor).findColour (juce::Label::textColourId);
        const auto ticked = [&] { return Access::stateLabel (*editor).findColour (juce::Label::textColourId) != startColour; };

        if (round % 3 != 0)
        {
            ASSERT_TRUE (gatetest::pumpMessagesUntil (ticked, gatetest::patientWaitMs)) << "the editor never ticked";
        }

        // Paint while the audio thread publishes, as the host's repaint of the view would.
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }

        view.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);

        // A timer left behind by the closed editor would fire here, into freed memory.
        gatetest::pumpMessagesFor (20);
    }

    EXPECT_GT (audio.blocksProcessed(), 0);

    EXPECT_EQ (parameterValues (processor), valuesBefore);
    juce::MemoryBlock stateAfter;
    processor.getStateInformation (stateAfter);
    EXPECT_EQ (stateAfter, stateBefore);
}
