#include "XParentWindow.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace gatehost
{

struct XParentWindow::Connection
{
    ~Connection()
    {
        if (display == nullptr)
            return;

        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
    }

    /** The children as the server has them: XSync first, so every request the plug-in made on its
        own connection before this call has been seen. */
    std::vector<Window> queryChildren() const
    {
        XSync (display, False);

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            result.assign (children, children + count);
            XFree (children);
        }

        return result;
    }

    Display* display = nullptr;
    Window window = 0;
};

namespace
{
    int ignoreError (Display*, XErrorEvent*) { return 0; }
}

std::unique_ptr<XParentWindow> XParentWindow::open (int width, int height)
{
    // A plug-in's framework leaves both to its host: Xlib used from several threads, and an error
    // handler that does not end the process on an error of the plug-in's requests.
    static const auto threadsInitialised = XInitThreads() != 0;

    if (! threadsInitialised)
        return nullptr;

    XSetErrorHandler (ignoreError);

    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay (nullptr);

    if (connection->display == nullptr)
        return nullptr;

    auto* display = connection->display;
    const auto screen = DefaultScreen (display);
    connection->window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                              (unsigned int) width, (unsigned int) height, 0,
                                              BlackPixel (display, screen), BlackPixel (display, screen));
    XMapWindow (display, connection->window);
    XSync (display, False);

    std::unique_ptr<XParentWindow> result (new XParentWindow());
    result->connection = std::move (connection);
    return result;
}

XParentWindow::~XParentWindow() = default;

void* XParentWindow::getParentForView() const noexcept
{
    return reinterpret_cast<void*> (static_cast<std::uintptr_t> (connection->window));
}

int XParentWindow::countChildren() const
{
    return (int) connection->queryChildren().size();
}

XParentWindow::Child XParentWindow::getFirstChild() const
{
    const auto children = connection->queryChildren();

    if (children.empty())
        return {};

    XWindowAttributes attributes {};

    if (XGetWindowAttributes (connection->display, children.front(), &attributes) == 0)
        return {};

    return { attributes.width, attributes.height };
}

} // namespace gatehost
