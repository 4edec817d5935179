// SPDX-License-Identifier: MIT
#include "Screenshot.h"

#include "support/Process.h"

#include <wx/app.h>
#include <wx/window.h>

namespace {

// Rounds of event handling that let the window system map and paint a new window.
constexpr int kSettleRounds = 20;

}  // namespace

std::string SaveScreenshot(wxWindow& window, const std::string& name)
{
    window.Raise();
    for (int round = 0; round < kSettleRounds; ++round) {
        window.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    const wxRect area = window.GetScreenRect();
    const std::string path = std::string(CORVANE_BUILD_DIR) + "/" + name + ".png";
    const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                             std::to_string(area.x) + "+" + std::to_string(area.y);
    const ProcessResult result = RunProgram({"import", "-window", "root", "-crop", crop, "+repage", path});
    return result.exitCode == 0 ? path : std::string();
}
