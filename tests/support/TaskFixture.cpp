// SPDX-License-Identifier: MIT
#include "support/TaskFixture.h"

#include "ui/MessageBox.h"
#include "net/CertificateTrust.h"
#include "net/ProxyChoiceRules.h"
#include "ui/CertificateReviewDialog.h"

#include <fstream>

namespace {

// Long enough for any healthy run; only a hung run ever reaches it.
constexpr double kHangGuardSeconds = 120;

}  // namespace

void RecordingHost::ShowError(const wxString& message)
{
    // The callback runs before the error box is shown, so a test sees the message first.
    if (onError)
        onError(message);
    ShowErrorBox(message);
}

void RecordingHost::ShowWarning(const wxString& message)
{
    (void)ShowMessageBox(message, "Corvane", wxOK | wxICON_WARNING);
}

bool RecordingHost::OfferBackup(const wxString& message)
{
    return ShowMessageBox(message, "Corvane", wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

bool RecordingHost::OfferToConnect(const wxString& message)
{
    return ShowQuestionBox(message, "Corvane", "Connect", "Stay offline") == wxID_YES;
}

bool RecordingHost::AskProxyCredentials(ProxyChoice& proxy, const wxString& refusal)
{
    // Every question is counted and its refusal text recorded, whatever the answer.
    ++proxyQuestions;
    proxyRefusals.push_back(refusal);
    // When proxyAnswer is true, fixed credentials are filled in; the return value tells the caller
    // whether they were supplied.
    if (proxyAnswer)
        SetProxyCredentials(proxy, "proxy-user", "proxy-password");
    return proxyAnswer;
}

ConnectionParameters TestParameters(bool proxy)
{
    ConnectionParameters parameters;
    parameters.server = "config.test:8443";
    parameters.auth = AuthMethod::Password;
    parameters.user = "ann";
    parameters.password.SetText("sesame");
    // Without `proxy`, the proxy settings keep their defaults.
    if (proxy) {
        parameters.proxy.mode = ProxyMode::Manual;
        parameters.proxy.hostPort = "proxy.test:3128";
    }
    return parameters;
}

std::function<bool(TlsChannel&)> ReviewWithDialogs(RecordingHost& host)
{
    // The lambda holds host by reference, so it must not be called after host is gone.
    return [&host](TlsChannel& channel) {
        // Each verification gets fresh dialogs.
        CertificateReviewDialogs dialogs;
        return VerifyServerCertificate(channel, {host.fingerprints, TrustPolicy{}, &dialogs});
    };
}

TaskTest::~TaskTest()
{
    // Waits for the run to end before the fixture's members go, since the running task may still
    // use them.
    WaitForRunEnd();
    // Windows the task closed are deleted at idle time.
    wxTheApp->ProcessIdle();
}

void TaskTest::StartOffline(const std::string& backup)
{
    // The backup holds an empty JSON object. A failed ASSERT_TRUE returns from this function
    // early, so later steps are skipped.
    std::ofstream(backup) << "{}";
    host.backupPath = wxString(backup);
    host.options.offline = true;
    host.autoConnect = false;
    host.dialogAnswers = {wxID_OK};
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(task.IsOffline());
    // Resetting the counter means a test counts only the dialogs shown after the offline start.
    host.dialogsShown = 0;
}

void TaskTest::WaitForRunEnd()
{
    Pump([this] { return !task.IsRunning(); });
}

void TaskTest::Pump(const std::function<bool()>& done)
{
    // Fails the test with "the run hung" if `done` is still false after kHangGuardSeconds of event
    // handling.
    ASSERT_TRUE(RunEventLoopUntil([&] { return done(); }, kHangGuardSeconds)) << "the run hung";
}
