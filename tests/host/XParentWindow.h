#pragma once

#include <memory>

namespace gatehost
{

/** A window of the host's own on the X display named by $DISPLAY, into which a plug-in embeds its
    view (the parent given to IPlugView::attached), with what a host can see of the plug-in's
    windows inside it. Linux only; the host talks to the display on a connection of its own.
*/
class XParentWindow
{
public:
    /** Null when no display can be opened. */
    static std::unique_ptr<XParentWindow> open (int width, int height);
    ~XParentWindow();

    /** The X window ID, as IPlugView::attached takes it for kPlatformTypeX11EmbedWindowID. */
    void* getParentForView() const noexcept;

    struct Child
    {
        int width = 0;
        int height = 0;
    };

    /** The windows directly inside the parent, as the X server has them now. */
    int countChildren() const;

    /** The first child's size; zero when there is none. */
    Child getFirstChild() const;

private:
    XParentWindow() = default;

    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace gatehost
