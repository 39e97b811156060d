// Which view a host gets, and its size. Needs an X display (CI runs these tests under xvfb-run).

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace gatehost::test
{

namespace
{
    constexpr const char* forceGenericVariable = "KESTRUN_GATE_FORCE_GENERIC_EDITOR";

    /** The plug-in runs inside the host's process, so it reads the host's environment. */
    class ScopedForceGeneric
    {
    public:
        explicit ScopedForceGeneric (const char* value)
        {
            if (const auto* old = std::getenv (forceGenericVariable))
                previous = old;

            set (value);
        }

        ~ScopedForceGeneric() { set (previous.has_value() ? previous->c_str() : nullptr); }

    private:
        static void set (const char* value)
        {
           #if JUCE_WINDOWS
            ::_putenv_s (forceGenericVariable, value != nullptr ? value : ""); // empty removes it
           #else
            if (value != nullptr)
                ::setenv (forceGenericVariable, value, 1);
            else
                ::unsetenv (forceGenericVariable);
           #endif
        }

        std::optional<std::string> previous;
    };
}

TEST (EditorView, TheOwnViewIsAFixed650By420WindowOrTheGenericOneWhenForced)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run under xvfb-run";

    const struct
    {
        const char* what;
        const char* variable;   // null: not set
        bool generic;
    } cases[] = {
        { "variable not set", nullptr, false },
        { "variable 0", "0", false },
        { "variable 1", "1", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedForceGeneric environment (c.variable);

        const auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);

        for (const auto* round : { "first opening", "after closing" })
        {
            SCOPED_TRACE (round);

            juce::String error;
            const auto view = plugin->openView (error);
            ASSERT_TRUE (view.has_value()) << error;
            EXPECT_EQ (plugin->getInstance().getActiveEditor(), plugin->getView());

            if (c.generic)
            {
                // The framework's generic editor lets the host resize it and has its own size.
                EXPECT_TRUE (view->resizable);
                EXPECT_FALSE (view->width == 650 && view->height == 420);
            }
            else
            {
                EXPECT_EQ (view->width, 650);
                EXPECT_EQ (view->height, 420);
                EXPECT_FALSE (view->resizable);
            }

            plugin->closeView();
            EXPECT_EQ (plugin->getView(), nullptr);
            EXPECT_EQ (plugin->getInstance().getActiveEditor(), nullptr);
        }
    }
}

} // namespace gatehost::test
