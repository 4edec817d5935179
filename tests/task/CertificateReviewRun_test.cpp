// SPDX-License-Identifier: MIT
// The certificate review of a real run: asked by the worker, answered on the GUI thread.
#include "ChannelProbe.h"
#include "support/TaskFixture.h"

#include "net/CertificateTrust.h"

#include <atomic>

namespace {

TEST_F(TaskTest, CertificateReviewRunsOnTheGuiThreadWhileTheWorkerWaits)
{
    host.certificateReview = ReviewWithDialogs(host);
    std::atomic<bool> trusted{true};
    script.steps = {[&](ConnectionWorker& w) { trusted = ReviewChannelWithoutSession(&w); }};
    bool onGuiThread = false;
    ExpectBox box(wxID_OK, [&](wxMessageDialog&) { onGuiThread = wxIsMainThread(); });
    GtestModalHook hook;
    hook.AddExpectation(box);
    host.configurationLoaded = true;
    ASSERT_TRUE(task.StartConnect("", ""));
    WaitForRunEnd();
    hook.CheckUnmetExpectations();
    EXPECT_FALSE(trusted);
    EXPECT_TRUE(onGuiThread);
    ASSERT_EQ(box.seen.size(), 1u);
    EXPECT_EQ(box.seen.front(), "SHA1 sum of server certificate is empty");
}

}  // namespace
