// The plug-in's view driven straight through IPlugView in the orders and with the values hosts
// send, embedded in an X window of the test's own, with the run loop served by the test. Needs an
// X display (CI runs the host tests under xvfb-run).

#include "HostTestSupport.h"
#include "Vst3Interfaces.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include "XParentWindow.h"

 #include <poll.h>
 #include <signal.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>

 #include <algorithm>
 #include <cstdlib>
 #include <functional>
 #include <limits>
 #include <tuple>
 #include <utility>
 #include <vector>
#endif

namespace gatehost::test
{

#if JUCE_LINUX

namespace
{
    using Steinberg::IPlugView;
    using Steinberg::ViewRect;
    using Steinberg::kResultTrue;

    constexpr int ownWidth = 650, ownHeight = 420;

    /** Answers queryInterface for a fixed set of interfaces; the test owns it, so counting
        references is left out. */
    template <typename... Interfaces>
    class StaticObject : public Interfaces...
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
        {
            *obj = nullptr;

            if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
                *obj = static_cast<Steinberg::FUnknown*> (static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*> (this));

            ((*obj == nullptr && offers<Interfaces> (iid) ? (void) (*obj = static_cast<Interfaces*> (this)) : (void) 0), ...);
            return *obj != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    protected:
        /** Whether this object answers for Interface; all of them unless a subclass says not. */
        template <typename Interface>
        bool offers (const Steinberg::TUID iid) const
        {
            return Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid) && isOffered (iid);
        }

        virtual bool isOffered (const Steinberg::TUID) const { return true; }
    };

    /** The host's run loop for plug-in views: the plug-in registers file descriptors here, and
        the test's thread serves them, as a host's UI thread does. */
    class RunLoop final : public StaticObject<Steinberg::Linux::IRunLoop>
    {
    public:
        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                           Steinberg::Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return Steinberg::kInvalidArgument;

            handlers.push_back ({ handler, fd });
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
        {
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& h) { return h.handler == handler; }),
                            handlers.end());
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override
        {
            return Steinberg::kNotImplemented;
        }

        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override
        {
            return Steinberg::kNotImplemented;
        }

        /** Serves the registered descriptors for this long. */
        void serve (int milliseconds)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

            for (auto now = juce::Time::getMillisecondCounter(); now < end; now = juce::Time::getMillisecondCounter())
            {
                std::vector<pollfd> fds;

                for (const auto& h : handlers)
                    fds.push_back ({ h.fd, POLLIN, 0 });

                if (::poll (fds.data(), (nfds_t) fds.size(), (int) std::min<juce::uint32> (end - now, 10)) <= 0)
                    continue;

                // A handler may unregister handlers, so the ready ones are collected first.
                std::vector<Handler> ready;

                for (size_t i = 0; i < fds.size(); ++i)
                    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                        ready.push_back (handlers[i]);

                for (const auto& h : ready)
                    if (std::find (handlers.begin(), handlers.end(), h) != handlers.end())
                        h.handler->onFDIsSet (h.fd);
            }
        }

    private:
        struct Handler
        {
            Steinberg::Linux::IEventHandler* handler = nullptr;
            Steinberg::Linux::FileDescriptor fd = -1;

            bool operator== (const Handler& other) const { return handler == other.handler && fd == other.fd; }
        };

        std::vector<Handler> handlers;
    };

    /** The host's side of a view: resizes what the plug-in asks for, as a host's window does, and
        offers the run loop or not. */
    class Frame final : public StaticObject<Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop>
    {
    public:
        explicit Frame (RunLoop* loopToOffer) : loop (loopToOffer) {}

        Steinberg::tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            if (view == nullptr || newSize == nullptr)
                return Steinberg::kInvalidArgument;

            return view->onSize (newSize);
        }

        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* h, Steinberg::Linux::FileDescriptor fd) override { return loop->registerEventHandler (h, fd); }
        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* h) override { return loop->unregisterEventHandler (h); }
        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* h, Steinberg::Linux::TimerInterval ms) override { return loop->registerTimer (h, ms); }
        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* h) override { return loop->unregisterTimer (h); }

    private:
        bool isOffered (const Steinberg::TUID iid) const override
        {
            return loop != nullptr || ! Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid);
        }

        RunLoop* loop = nullptr;
    };

    /** One test's host: its parent window, run loop and frames, and the plug-in's instance. */
    struct ViewHost
    {
        std::unique_ptr<XParentWindow> parent = XParentWindow::open (1024, 768);
        RunLoop runLoop;
        Frame frameWithRunLoop { &runLoop };
        Frame frameWithoutRunLoop { nullptr };
        std::unique_ptr<DirectInstance> plugin = loadBuiltPluginDirectly();

        /** Serves the run loop, as the host's UI thread does between calls; with no run loop in
            use the plug-in's own thread does that work, and the host just waits. */
        void idle (int milliseconds)
        {
            runLoop.serve (milliseconds);
        }

        /** Waits, serving the run loop, until the condition holds; false after a generous while. */
        bool idleUntil (const std::function<bool()>& condition)
        {
            for (int i = 0; i < 500; ++i)
            {
                if (condition())
                    return true;

                idle (10);
            }

            return condition();
        }
    };

    /** A view the host holds: released when it goes. */
    struct ViewPtr
    {
        explicit ViewPtr (IPlugView* v) : view (v) {}
        ~ViewPtr() { reset(); }
        void reset() { if (view != nullptr) std::exchange (view, nullptr)->release(); }
        IPlugView* operator->() const { return view; }
        IPlugView* get() const { return view; }

        IPlugView* view = nullptr;
        JUCE_DECLARE_NON_COPYABLE (ViewPtr)
    };

    ViewPtr createView (DirectInstance& plugin)
    {
        return ViewPtr (plugin.getController().createView (Steinberg::Vst::ViewType::kEditor));
    }

    ViewRect sizeOf (IPlugView& view)
    {
        ViewRect r;
        EXPECT_EQ (view.getSize (&r), kResultTrue);
        return r;
    }

    Steinberg::tresult setScale (IPlugView& view, float factor)
    {
        auto* scaling = queryFrom<Steinberg::IPlugViewContentScaleSupport> (&view);

        if (scaling == nullptr)
        {
            ADD_FAILURE() << "the view has no content scale support";
            return Steinberg::kNoInterface;
        }

        const auto result = scaling->setContentScaleFactor (factor);
        scaling->release();
        return result;
    }

    /** Checks that getSize gives this size and that the parent holds one window, the plug-in's,
        of that size. */
    void expectViewOfSize (ViewHost& host, IPlugView& view, int width, int height)
    {
        const auto size = sizeOf (view);
        EXPECT_EQ (size.getWidth(), width);
        EXPECT_EQ (size.getHeight(), height);

        EXPECT_TRUE (host.idleUntil ([&]
        {
            const auto child = host.parent->getFirstChild();
            return host.parent->countChildren() == 1 && child.width == width && child.height == height;
        })) << "the parent holds " << host.parent->countChildren() << " windows, the first "
            << host.parent->getFirstChild().width << " x " << host.parent->getFirstChild().height;
    }

    /** Attaches the view to the host's parent, where it must take its own size. */
    void attachAndCheckSize (ViewHost& host, IPlugView& view, Steinberg::IPlugFrame* frame)
    {
        if (frame != nullptr)
            ASSERT_EQ (view.setFrame (frame), kResultTrue);

        ASSERT_EQ (view.attached (host.parent->getParentForView(), Steinberg::kPlatformTypeX11EmbedWindowID), kResultTrue);
        expectViewOfSize (host, view, ownWidth, ownHeight);
    }

    /** Removes the view and checks that it leaves the parent empty. */
    void removeAndCheckParent (ViewHost& host, IPlugView& view)
    {
        EXPECT_EQ (view.removed(), kResultTrue);
        EXPECT_TRUE (host.idleUntil ([&] { return host.parent->countChildren() == 0; }))
            << "the parent still holds " << host.parent->countChildren() << " windows";
    }

    /** What every case ends with: a new view of a host with a run loop attaches at its own size
        and leaves the parent empty on removed. */
    void checkAFreshViewWorks (ViewHost& host)
    {
        SCOPED_TRACE ("a fresh view afterwards");
        auto view = createView (*host.plugin);
        ASSERT_NE (view.get(), nullptr);
        attachAndCheckSize (host, *view.get(), &host.frameWithRunLoop);
        removeAndCheckParent (host, *view.get());
    }

    /** A content scale factor that no display has is refused and leaves the view as it was. */
    void refuseScale (ViewHost& host, float factor)
    {
        auto view = createView (*host.plugin);
        ASSERT_NE (view.get(), nullptr);
        attachAndCheckSize (host, *view.get(), &host.frameWithRunLoop);

        EXPECT_NE (setScale (*view.get(), factor), kResultTrue);
        host.idle (50);
        expectViewOfSize (host, *view.get(), ownWidth, ownHeight);

        EXPECT_EQ (setScale (*view.get(), 1.0f), kResultTrue);
        expectViewOfSize (host, *view.get(), ownWidth, ownHeight);

        removeAndCheckParent (host, *view.get());
    }

    /** The host ends the instance, then removes and releases the view it still holds, and
        makes a new instance. */
    void endWhileAttached (ViewHost& host, Steinberg::IPlugFrame* frame)
    {
        auto view = createView (*host.plugin);
        ASSERT_NE (view.get(), nullptr);
        attachAndCheckSize (host, *view.get(), frame);

        host.plugin->end();
        host.idle (200);   // the editor's timer ticks meanwhile

        removeAndCheckParent (host, *view.get());
        view.reset();

        host.plugin = loadBuiltPluginDirectly();
        ASSERT_NE (host.plugin, nullptr);
    }

    /** Views of a host that serves no run loop, opened and closed many times: the plug-in's own
        thread handles the view's events meanwhile. */
    void openAndCloseWithoutRunLoop (ViewHost& host, Steinberg::IPlugFrame* frame)
    {
        for (int i = 0; i < 50; ++i)
        {
            SCOPED_TRACE ("run " + std::to_string (i));
            auto view = createView (*host.plugin);
            ASSERT_NE (view.get(), nullptr);
            attachAndCheckSize (host, *view.get(), frame);

            auto size = sizeOf (*view.get());
            EXPECT_EQ (view->onSize (&size), kResultTrue);
            EXPECT_EQ (setScale (*view.get(), 1.0f), kResultTrue);
            host.idle (5 * (i % 4));

            removeAndCheckParent (host, *view.get());
            view.reset();

            if (::testing::Test::HasFailure())
                return;
        }
    }

    struct Case
    {
        const char* what;
        std::function<void (ViewHost&)> run;
    };

    const std::vector<Case>& getCases()
    {
        static const std::vector<Case> cases {
            { "the first view of a host whose frame offers the run loop", [] (ViewHost&) {} },

            { "scale factor 0", [] (ViewHost& host) { refuseScale (host, 0.0f); } },
            { "scale factor -1", [] (ViewHost& host) { refuseScale (host, -1.0f); } },
            { "scale factor NaN", [] (ViewHost& host) { refuseScale (host, std::numeric_limits<float>::quiet_NaN()); } },
            { "scale factor +infinity", [] (ViewHost& host) { refuseScale (host, std::numeric_limits<float>::infinity()); } },
            { "scale factor 1e9", [] (ViewHost& host) { refuseScale (host, 1.0e9f); } },

            { "scale factors 2 and 4, then 1", [] (ViewHost& host)
            {
                auto view = createView (*host.plugin);
                ASSERT_NE (view.get(), nullptr);
                attachAndCheckSize (host, *view.get(), &host.frameWithRunLoop);

                for (const auto factor : { 2.0f, 4.0f, 1.0f })
                {
                    SCOPED_TRACE ("scale " + std::to_string (factor));
                    EXPECT_EQ (setScale (*view.get(), factor), kResultTrue);
                    expectViewOfSize (host, *view.get(), juce::roundToInt (ownWidth * factor), juce::roundToInt (ownHeight * factor));
                }

                removeAndCheckParent (host, *view.get());
            } },

            { "checkSizeConstraint with any rectangle, at scales 1 and 2", [] (ViewHost& host)
            {
                constexpr auto low = std::numeric_limits<Steinberg::int32>::min();
                constexpr auto high = std::numeric_limits<Steinberg::int32>::max();
                const ViewRect rectangles[] = {
                    { 0, 0, 100, 100 },
                    { 10, 20, 10, 20 },
                    { 0, 0, -300, -200 },
                    { low, low, high, high },
                    { high - 10, high - 10, high, high },
                    { low, low, low, low },
                };

                auto view = createView (*host.plugin);
                ASSERT_NE (view.get(), nullptr);
                attachAndCheckSize (host, *view.get(), &host.frameWithRunLoop);
                ASSERT_NE (view->canResize(), kResultTrue);

                for (const auto factor : { 1.0f, 2.0f })
                {
                    ASSERT_EQ (setScale (*view.get(), factor), kResultTrue);

                    for (const auto& given : rectangles)
                    {
                        SCOPED_TRACE ("scale " + std::to_string (factor) + ", given " + std::to_string (given.left) + " "
                                      + std::to_string (given.top) + " " + std::to_string (given.right) + " " + std::to_string (given.bottom));
                        auto r = given;
                        EXPECT_EQ (view->checkSizeConstraint (&r), kResultTrue);
                        EXPECT_EQ ((juce::int64) r.right - r.left, juce::roundToInt (ownWidth * factor));
                        EXPECT_EQ ((juce::int64) r.bottom - r.top, juce::roundToInt (ownHeight * factor));
                    }
                }

                ASSERT_EQ (setScale (*view.get(), 1.0f), kResultTrue);
                removeAndCheckParent (host, *view.get());
            } },

            { "the host ends the instance while its view is attached", [] (ViewHost& host) { endWhileAttached (host, &host.frameWithRunLoop); } },
            { "a host without a run loop ends the instance while its view is attached", [] (ViewHost& host) { endWhileAttached (host, &host.frameWithoutRunLoop); } },

            { "a host without a run loop, many times", [] (ViewHost& host) { openAndCloseWithoutRunLoop (host, &host.frameWithoutRunLoop); } },
            { "a view without a frame, many times", [] (ViewHost& host) { openAndCloseWithoutRunLoop (host, nullptr); } },
        };

        return cases;
    }

    constexpr const char* caseVariable = "GATE_TEST_EDITOR_VIEW_CASE";

    void runCase (const Case& c)
    {
        ViewHost host;
        ASSERT_NE (host.parent, nullptr) << "cannot open the X display";
        ASSERT_NE (host.plugin, nullptr);

        c.run (host);

        if (host.plugin != nullptr)
            checkAFreshViewWorks (host);
    }

    struct ChildOutcome
    {
        bool passed = false;
        juce::String how;       // how the process ended
        juce::String output;
    };

    /** Runs one case in a process of its own, this test binary again, so that a crash or a hang
        is that case's failure; a run that has not ended after a generous while is killed. */
    ChildOutcome runInChildProcess (size_t index, const juce::String& testName)
    {
        // A case takes a few seconds even under the sanitizers; a failing one under half a minute.
        const auto deadline = juce::Time::getMillisecondCounter() + 90 * 1000;
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        const auto filter = ("--gtest_filter=" + testName).toStdString();
        char* const arguments[] = { const_cast<char*> (executable.c_str()), const_cast<char*> (filter.c_str()), nullptr };

        int output[2] {};

        if (::pipe (output) != 0)
            return { false, "no pipe for its output", {} };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, output[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose (&actions, output[0]);
        posix_spawn_file_actions_addclose (&actions, output[1]);

        ::setenv (caseVariable, std::to_string (index).c_str(), 1);
        pid_t child = 0;
        const auto spawned = ::posix_spawn (&child, executable.c_str(), &actions, nullptr, arguments, environ) == 0;
        ::unsetenv (caseVariable);
        posix_spawn_file_actions_destroy (&actions);
        ::close (output[1]);

        ChildOutcome outcome;

        if (! spawned)
        {
            ::close (output[0]);
            outcome.how = "did not start";
            return outcome;
        }

        auto killed = false;
        juce::MemoryOutputStream text;

        for (;;)
        {
            if (! killed && juce::Time::getMillisecondCounter() > deadline)
            {
                ::kill (child, SIGKILL);
                killed = true;
            }

            pollfd readable { output[0], POLLIN, 0 };

            if (::poll (&readable, 1, 100) <= 0)
                continue;

            char buffer[4096];
            const auto n = ::read (output[0], buffer, sizeof (buffer));

            if (n <= 0)
                break;

            text.write (buffer, (size_t) n);
        }

        ::close (output[0]);

        int status = 0;
        ::waitpid (child, &status, 0);

        outcome.output = text.toString();
        outcome.passed = ! killed && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        outcome.how = killed ? juce::String ("hung, killed after a generous while")
                    : WIFSIGNALED (status) ? "ended by signal " + juce::String (WTERMSIG (status))
                                           : "exited with " + juce::String (WEXITSTATUS (status));
        return outcome;
    }
}

TEST (EditorViewHostCalls, OddCallsLeaveTheViewWorkingAndTheHostRunning)
{
    const auto& cases = getCases();

    if (const auto* index = std::getenv (caseVariable))
    {
        // This process is the child that runs one case.
        const auto i = (size_t) std::atoi (index);
        ASSERT_LT (i, cases.size());
        SCOPED_TRACE (cases[i].what);
        runCase (cases[i]);
        return;
    }

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display; run under xvfb-run";

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto testName = juce::String (info->test_suite_name()) + "." + info->name();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        const auto outcome = runInChildProcess (i, testName);

        EXPECT_TRUE (outcome.passed) << outcome.how << ":\n" << outcome.output;
    }
}

#else

TEST (EditorViewHostCalls, OddCallsLeaveTheViewWorkingAndTheHostRunning)
{
    GTEST_SKIP() << "the views are embedded in X windows; Linux only";
}

#endif

} // namespace gatehost::test
