// SPDX-License-Identifier: MIT
#include "TaskFixture.h"

#include "base/ProductIdentity.h"
#include "ui/MessageBox.h"
#include "net/CertificateTrust.h"
#include "ui/CertificateReviewDialog.h"

namespace {

// Long enough for any healthy run; only a hung run ever reaches it.
constexpr double kHangGuardSeconds = 120;

}  // namespace

void RecordingHost::ShowError(const wxString& message)
{
    if (onError)
        onError(message);
    ShowErrorBox(message);
}

// The application's own boxes, so that the tests answer them as a user would.
void RecordingHost::ShowWarning(const wxString& message)
{
    ShowMessageBox(message, kProductName, wxOK | wxICON_WARNING);
}

bool RecordingHost::AskYesNo(const wxString& question)
{
    return ShowMessageBox(question, kProductName, wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

bool ReviewWithDialogs(TlsChannel& channel)
{
    CertificateReviewDialogs dialogs;
    return VerifyServerCertificate(&channel, &dialogs);
}

TaskTest::~TaskTest()
{
    WaitForRunEnd();
    // Windows the task closed are deleted at idle time.
    wxTheApp->ProcessIdle();
}

void TaskTest::WaitForRunEnd()
{
    Pump([this] { return !task.IsRunning(); });
}

void TaskTest::Pump(const std::function<bool()>& done)
{
    ASSERT_TRUE(RunEventLoopUntil([&] { return done(); }, kHangGuardSeconds)) << "the run hung";
}
