// SPDX-License-Identifier: MIT
#include "support/Screenshot.h"

#include "support/Process.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/window.h>

#include <chrono>
#include <set>

namespace {

// Rounds of event handling that let the window system map and paint a new window.
constexpr int kSettleRounds = 20;
// How long a window may take to be mapped and drawn before its picture counts as failed.
constexpr std::chrono::seconds kDrawnWithin{15};

void Settle(wxWindow& window)
{
    window.Raise();
    for (int round = 0; round < kSettleRounds; ++round) {
        window.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// The X window of the top-level window that holds `window`; 0 while it is not realised.
unsigned long XWindowOf(wxWindow& window)
{
    GtkWidget* widget = wxGetTopLevelParent(&window)->GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    return gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow) ? gdk_x11_window_get_xid(gdkWindow) : 0;
}

// Distinct colours in `image`, counting stops at `enough`.
size_t Colours(const wxImage& image, size_t enough)
{
    std::set<unsigned long> seen;
    const unsigned char* data = image.GetData();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < pixels && seen.size() < enough; ++i)
        seen.insert((static_cast<unsigned long>(data[3 * i]) << 16) | (data[3 * i + 1] << 8) | data[3 * i + 2]);
    return seen.size();
}

// One capture of the window into `path`: success once it is on screen, has its size and is
// drawn (more than one colour).
testing::AssertionResult CaptureOnce(wxWindow& window, const std::string& name, const std::string& path)
{
    if (!window.IsShownOnScreen())
        return testing::AssertionFailure() << name << ": the window is not on screen";
    const unsigned long id = XWindowOf(window);
    if (id == 0)
        return testing::AssertionFailure() << name << ": the window has no X window";
    const ProcessResult result = RunProgram({"import", "-window", std::to_string(id), path});
    if (result.exitCode != 0)
        return testing::AssertionFailure() << name << ": import failed: " << result.output;
    wxImage picture;
    if (!picture.LoadFile(path, wxBITMAP_TYPE_PNG))
        return testing::AssertionFailure() << name << ": " << path << " is no PNG picture";
    const wxSize size = wxGetTopLevelParent(&window)->GetSize();
    if (picture.GetSize() != size)
        return testing::AssertionFailure() << name << ": the picture is " << picture.GetWidth() << "x"
                                           << picture.GetHeight() << ", the window " << size.x << "x" << size.y;
    if (Colours(picture, 2) < 2)
        return testing::AssertionFailure() << name << ": the picture is blank";
    return testing::AssertionSuccess() << path;
}

}  // namespace

// A busy machine maps and paints a window late: the picture is taken again until the window is
// drawn, for a bounded while, and the last failure is what a window that never shows reports.
testing::AssertionResult SavesPicture(wxWindow& window, const std::string& name)
{
    const std::string path = std::string(CORVANE_BUILD_DIR) + "/" + name + ".png";
    const auto giveUp = std::chrono::steady_clock::now() + kDrawnWithin;
    testing::AssertionResult taken = testing::AssertionFailure();
    do {
        Settle(window);
        taken = CaptureOnce(window, name, path);
    } while (!taken && std::chrono::steady_clock::now() < giveUp);
    return taken;
}
