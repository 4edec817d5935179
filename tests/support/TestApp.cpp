// SPDX-License-Identifier: MIT
#include "support/TestApp.h"

#include "support/ProcessGroupGuard.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        // Registers the PNG handler so that tests can load PNG images.
        wxImage::AddHandler(new wxPNGHandler);
        return true;
    }
};

bool OnlyListing(int argc, char** argv)
{
    // This runs before InitGoogleTest, which strips the gtest flags from argv.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

}  // namespace

bool RunEventLoopUntil(bool (*done)(void*), void* context, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The active loop is reused when there is one; otherwise the local temporary loop is activated
    // for this call, so Pending and Dispatch below always have an active loop.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    wxEventLoop temporary;
    wxEventLoopActivator activate(loop ? loop : &temporary);
    while (!done(context)) {
        // On timeout the predicate is checked once more, so a condition met during the last pass
        // still counts as success.
        if (std::chrono::steady_clock::now() > deadline)
            return done(context);
        // Queued events are handled first, then native events, then idle handlers; the 5 ms sleep
        // keeps the loop from spinning.
        wxTheApp->ProcessPendingEvents();
        while (wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int main(int argc, char** argv)
{
    // Listing the tests (CTest's discovery) needs no display; gtest removes its flags from argv.
    const bool listing = OnlyListing(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Listing returns before the toolkit starts, so it needs no display.
    if (listing)
        return RUN_ALL_TESTS();
    EndProcessGroupWithThisProcess();
    wxApp::SetInstance(new TestApp);
    // A toolkit that cannot start exits with 2, apart from gtest's 0 and 1.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start the toolkit (is DISPLAY set? does the X server take connections?)\n");
        return 2;
    }
    // Framework messages from the tests themselves go to stderr, never to a dialog.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
