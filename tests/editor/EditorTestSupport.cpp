#include "editor/EditorTestSupport.h"

// The framework's own dispatch step, which its modal loops use; the plug-in is built without modal
// loops, so the tests reach for it directly to let timers fire between their checks.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace gatetest
{

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // Elapsed time as an unsigned difference stays right when the counter wraps (every 49.7 days).
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) juce::jmax (0, timeoutMilliseconds))
            return condition();

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

} // namespace gatetest
