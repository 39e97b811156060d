/*
 * Tests how KestrunGateProcessor::createEditor chooses between the plug-in's own editor and the
 * framework's generic one. The first test sets the force variable to a range of texts and expects
 * the generic editor for exactly "1" and for no other text. The second creates editors from the
 * message thread, from a plain other thread, and from another thread that holds the
 * MessageManagerLock, and expects the generic editor only from the plain other thread. A death
 * test deletes the message manager and expects the generic editor. ScopedEnvironment confines each
 * case's variable to that case, and the cast helpers identify the editor's kind.
 */
#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

namespace juce::detail
{
    // The framework's own step of its Linux message loop, which the tests' main loop does not run.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace kestrungate;

namespace
{
    // The environment variable these tests set; ScopedEnvironment puts back its earlier value or
    // clears it.
    constexpr const char* forceVariable = "KESTRUN_GATE_FORCE_GENERIC_EDITOR";

    /** Sets or clears the variable for one scope and puts back what was there before. */
    class ScopedEnvironment
    {
    public:
        explicit ScopedEnvironment (std::optional<std::string> value)
        {
            // The old value is read before apply replaces it; an unset variable leaves previous
            // empty, so the destructor unsets it again.
            if (const auto* old = std::getenv (forceVariable))
                previous = old;

            apply (value);
        }

        ~ScopedEnvironment() { apply (previous); }

    private:
        // The final 1 makes setenv overwrite an existing value; nullopt unsets the variable
        // instead of setting it to empty text, and the table below tests those as separate cases.
        static void apply (const std::optional<std::string>& value)
        {
            if (value.has_value())
                ::setenv (forceVariable, value->c_str(), 1);
            else
                ::unsetenv (forceVariable);
        }

        std::optional<std::string> previous;
    };

    bool isOwnEditor (juce::AudioProcessorEditor* e)      { return dynamic_cast<KestrunGateEditor*> (e) != nullptr; }
    bool isGenericEditor (juce::AudioProcessorEditor* e)  { return dynamic_cast<juce::GenericAudioProcessorEditor*> (e) != nullptr; }

    // Counts this component and every descendant that is a Slider, depth first.
    int countSliders (juce::Component& c)
    {
        auto count = dynamic_cast<juce::Slider*> (&c) != nullptr ? 1 : 0;
        for (auto* child : c.getChildren())
            count += countSliders (*child);
        return count;
    }
}

TEST (EditorChoice, OnlyTheExactTextOneForcesTheGenericEditor)
{
    const struct
    {
        const char* what;
        std::optional<std::string> value;
        bool generic;
    } cases[] = {
        { "not set", std::nullopt, false },
        { "1", "1", true },
        { "0", "0", false },
        { "empty", "", false },
        { "true", "true", false },
        { "yes", "yes", false },
        { "01", "01", false },
        { "space before", " 1", false },
        { "space after", "1 ", false },
        { "1 again, after other values", "1", true },
    };

    // One processor throughout: every opening decides afresh, nothing is remembered.
    KestrunGateProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Constructed inside the loop, so each case's value is restored before the next case sets
        // its own.
        ScopedEnvironment environment (c.value);

        // createEditor hands over ownership, and unique_ptr deletes the editor before the next
        // case begins.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (isGenericEditor (editor.get()), c.generic);
        EXPECT_EQ (isOwnEditor (editor.get()), ! c.generic);
        // Either kind of editor must be bound to the processor that created it.
        EXPECT_EQ (&editor->processor, &processor);

        if (c.generic)
        {
            EXPECT_EQ (countSliders (*editor), 3);   // one control per parameter
        }
    }
}

TEST (EditorChoice, OnlyTheMessageThreadOrAThreadHoldingItsLockGetsTheOwnEditor)
{
    enum class Caller { messageThread, otherThread, otherThreadHoldingTheLock };

    const struct
    {
        const char* what;
        Caller caller;
        bool generic;
    } cases[] = {
        { "the message thread", Caller::messageThread, false },
        { "another thread", Caller::otherThread, true },
        { "another thread holding the message manager's lock", Caller::otherThreadHoldingTheLock, false },
    };

    ScopedEnvironment environment (std::nullopt);
    KestrunGateProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        if (c.caller == Caller::messageThread)
        {
            editor.reset (processor.createEditor());
        }
        else
        {
            // Tells the pumping loop below when the other thread has finished creating the editor.
            std::atomic<bool> done { false };
            std::thread other ([&]
            {
                // optional means only the lock case constructs the lock; it is released when the
                // lambda returns, after the editor is made.
                std::optional<juce::MessageManagerLock> lock;

                if (c.caller == Caller::otherThreadHoldingTheLock)
                    lock.emplace();

                editor.reset (processor.createEditor());
                done = true;
            });

            // The lock is granted by the message thread, which this test's thread is. Without the
            // lock the other thread's editor must not meet the message loop until it is made.
            if (c.caller == Caller::otherThreadHoldingTheLock)
                while (! done)
                    if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                        juce::Thread::sleep (1);

            other.join();
        }

        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (isGenericEditor (editor.get()), c.generic);
        EXPECT_EQ (isOwnEditor (editor.get()), ! c.generic);
    }
}

TEST (EditorChoiceDeathTest, ACallWithoutAMessageManagerGetsTheGenericEditor)
{
    // The message manager goes for good, so this runs in a child process of its own.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The child exits through _Exit, skipping destructors and atexit handlers, so its exit code
    // alone carries the result: 0 means the generic editor.
    EXPECT_EXIT (
        {
            ::unsetenv (forceVariable);
            KestrunGateProcessor processor;
            juce::MessageManager::deleteInstance();

            auto* editor = processor.createEditor();
            std::_Exit (isGenericEditor (editor) ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
