// The plug-in's view as a host opens it. Needs an X display (CI runs these tests under xvfb-run).

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace gatehost::test
{

TEST (HostView, theViewOpensWithASizeClosesAndOpensAgain)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run under xvfb-run";

    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto* round : { "first opening", "after closing" })
    {
        SCOPED_TRACE (round);

        juce::String error;
        const auto view = plugin->openView (error);
        ASSERT_TRUE (view.has_value()) << error;
        EXPECT_GT (view->width, 0);
        EXPECT_GT (view->height, 0);
        EXPECT_EQ (plugin->getInstance().getActiveEditor(), plugin->getView());

        plugin->closeView();
        EXPECT_EQ (plugin->getView(), nullptr);
        EXPECT_EQ (plugin->getInstance().getActiveEditor(), nullptr);
    }
}

} // namespace gatehost::test
