// SPDX-License-Identifier: MIT
#include "support/WindowCapture.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include <unistd.h>
#include <wx/image.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// Pause between two captures of a window of another program, which paints on its own.
constexpr std::chrono::milliseconds kRetryPause{100};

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

testing::AssertionResult CapturedDrawing(const std::string& id, const std::string& path, const std::string& name)
{
    wxImage picture;
    const testing::AssertionResult captured = CaptureWindow(id, path, picture);
    if (!captured)
        return testing::AssertionFailure() << name << ": " << captured.message();
    return ShowsDrawing(picture, name);
}

// Waits between the captures of another program's window; the next capture is the poll.
testing::AssertionResult PausedAfterFailure(const testing::AssertionResult& result)
{
    if (!result)
        std::this_thread::sleep_for(kRetryPause);
    return result;
}

}  // namespace

std::string PicturePath(const std::string& name)
{
    return std::string(CORVANE_BUILD_DIR) + "/" + name + ".png";
}

testing::AssertionResult CaptureWindow(const std::string& id, const std::string& path, wxImage& picture)
{
    // The writer's own name beside the final one, renamed over it once complete.
    const std::string partial = path + "." + std::to_string(getpid()) + ".png";
    const ProcessResult result = RunProgram({"import", "-window", id, partial});
    if (result.exitCode != 0) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return testing::AssertionFailure() << "import failed: " << result.output;
    }
    std::error_code renamed;
    std::filesystem::rename(partial, path, renamed);
    if (renamed)
        return testing::AssertionFailure() << "cannot rename " << partial << ": " << renamed.message();
    if (!picture.LoadFile(path, wxBITMAP_TYPE_PNG))
        return testing::AssertionFailure() << path << " is no PNG picture";
    return testing::AssertionSuccess() << path;
}

testing::AssertionResult ShowsDrawing(const wxImage& picture, const std::string& name)
{
    if (Colours(picture, 2) < 2)
        return testing::AssertionFailure() << name << ": the picture is blank";
    return testing::AssertionSuccess();
}

testing::AssertionResult RetriedUntilDrawn(const std::function<testing::AssertionResult()>& attempt)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDrawnWithinSeconds);
    testing::AssertionResult taken = attempt();
    while (!taken && std::chrono::steady_clock::now() < giveUp)
        taken = attempt();
    return taken;
}

testing::AssertionResult SavesWindowPicture(const std::string& id, const std::string& name)
{
    const std::string path = PicturePath(name);
    return RetriedUntilDrawn([&] { return PausedAfterFailure(CapturedDrawing(id, path, name)); });
}

testing::AssertionResult IsDrawn(const std::string& id)
{
    const TempDir scratch;
    const std::string path = scratch / "window.png";
    return RetriedUntilDrawn([&] { return PausedAfterFailure(CapturedDrawing(id, path, "window " + id)); });
}
