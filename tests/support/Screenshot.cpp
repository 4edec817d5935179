// SPDX-License-Identifier: MIT
#include "support/Screenshot.h"

#include "support/WindowCapture.h"

#include <X11/extensions/Xcomposite.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/window.h>

namespace {

// Rounds of event handling that let the window system map and paint a new window.
constexpr int kSettleRounds = 20;

// The X11 window of the top-level window that holds `window`; null while it is not realised.
GdkWindow* X11WindowOf(wxWindow& window)
{
    GtkWidget* widget = wxGetTopLevelParent(&window)->GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    return gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow) ? gdkWindow : nullptr;
}

// Tests of other programs show their windows on the same X server, often centred where this
// one is, and a capture of the screen would picture whichever is on top. Redirected, the
// window draws into a picture of its own, which the capture reads however it is covered. An X
// server without the extension gets the window raised instead, which a covering window that
// raises itself as often can defeat.
void KeepOwnDrawing(wxWindow& window)
{
    GdkWindow* gdkWindow = X11WindowOf(window);
    if (gdkWindow == nullptr)
        return;
    GdkDisplay* display = gdk_window_get_display(gdkWindow);
    Display* xDisplay = GDK_DISPLAY_XDISPLAY(display);
    int eventBase = 0;
    int errorBase = 0;
    if (!XCompositeQueryExtension(xDisplay, &eventBase, &errorBase)) {
        window.Raise();
        return;
    }
    // A second redirection of the same window is refused, which changes nothing.
    gdk_x11_display_error_trap_push(display);
    XCompositeRedirectWindow(xDisplay, gdk_x11_window_get_xid(gdkWindow), CompositeRedirectAutomatic);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The redirected window starts from what the screen showed there: it is painted anew.
void Settle(wxWindow& window)
{
    KeepOwnDrawing(window);
    wxGetTopLevelParent(&window)->Refresh();
    for (int round = 0; round < kSettleRounds; ++round) {
        window.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// One capture of the window into `path`: success once it is on screen, has its size and is
// drawn (more than one colour).
testing::AssertionResult CaptureOnce(wxWindow& window, const std::string& name, const std::string& path)
{
    if (!window.IsShownOnScreen())
        return testing::AssertionFailure() << name << ": the window is not on screen";
    GdkWindow* gdkWindow = X11WindowOf(window);
    if (gdkWindow == nullptr)
        return testing::AssertionFailure() << name << ": the window has no X window";
    wxImage picture;
    const testing::AssertionResult captured =
        CaptureWindow(std::to_string(gdk_x11_window_get_xid(gdkWindow)), path, picture);
    if (!captured)
        return testing::AssertionFailure() << name << ": " << captured.message();
    const wxSize size = wxGetTopLevelParent(&window)->GetSize();
    if (picture.GetSize() != size)
        return testing::AssertionFailure() << name << ": the picture is " << picture.GetWidth() << "x"
                                           << picture.GetHeight() << ", the window " << size.x << "x" << size.y;
    const testing::AssertionResult drawn = ShowsDrawing(picture, name);
    return drawn ? testing::AssertionSuccess() << path : drawn;
}

}  // namespace

// The window is painted by this thread's event handling: each try handles events first, and the
// capture itself is the poll.
testing::AssertionResult SavesPicture(wxWindow& window, const std::string& name)
{
    const std::string path = PicturePath(name);
    return RetriedUntilDrawn([&] {
        Settle(window);
        return CaptureOnce(window, name, path);
    });
}
