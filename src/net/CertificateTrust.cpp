// SPDX-License-Identifier: MIT
#include "net/CertificateTrust.h"

#include "app/AgentSettings.h"
#include "app/Log.h"
#include "net/CKwSSL.h"
#include "net/CRevievCertDialog.h"
#include "net/CertificateInfo.h"
#include "net/ServerFingerprints.h"
#include "platform/trust_store.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

namespace {

wxString ConfiguredServer()
{
    AgentSettings* settings = AgentSettings::Get();
    return settings != nullptr ? settings->GetServerName() : wxString();
}

bool PolicyForbidsUntrusted()
{
    AgentSettings* settings = AgentSettings::Get();
    return settings != nullptr && settings->ReadFlag(Setting::kNoUntrustedCertificate);
}

bool SystemStoreDisabled()
{
    AgentSettings* settings = AgentSettings::Get();
    return settings != nullptr && settings->ReadNumber(Setting::kDontUseWindowsCertificateStore) != 0;
}

// The review dialog with the progress window out of its way.
int ReviewCertificate(const CertificateInfo& info, const wxString& server, const wxString& known,
                      wxWindow* progressWindow)
{
    const bool hideProgress = progressWindow != nullptr && progressWindow->IsShown();
    if (hideProgress)
        progressWindow->Hide();
    CRevievCertDialog dialog(nullptr, info, server, known, PolicyForbidsUntrusted());
    const int result = dialog.ShowModal();
    if (hideProgress)
        progressWindow->Show();
    return result;
}

}  // namespace

bool VerifyServerCertificate(CKwSSL* channel, wxWindow* progressWindow)
{
    const CertificateInfo info(channel != nullptr ? channel->Session() : nullptr);
    if (info.fingerprint.empty()) {
        LogPrintf("No server certificate or no digest\n");
        wxMessageBox(_("SHA1 sum of server certificate is empty"), _("Invalid server certificate"),
                     wxOK | wxICON_ERROR, wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
        return false;
    }
    return CheckServerCertificate(info, progressWindow);
}

bool CheckServerCertificate(const CertificateInfo& info, wxWindow* progressWindow)
{
    const wxString server = ConfiguredServer();
    if (server.empty()) {
        wxLogError(_("Server field is empty"));
        return false;
    }
    const wxString known = ServerFingerprints::Read(server);
    if (ServerFingerprints::Contains(known, info.fingerprint)) {
        LogPrintfWide("Server certificate %s is known for %s\n", info.fingerprint, server);
        return true;
    }
    if (IsTrustedBySystemStore(info, server))
        return true;
    const int result = ReviewCertificate(info, server, known, progressWindow);
    // Under the policy nothing the dialog answers can accept the certificate.
    if (PolicyForbidsUntrusted()) {
        LogPrintf("Untrusted server certificate refused by policy\n");
        return false;
    }
    const ServerFingerprints::Change change = ServerFingerprints::ChangeFor(result);
    if (change == ServerFingerprints::Change::None) {
        LogPrintf("Server certificate refused by the user\n");
        return false;
    }
    LogPrintfWide("Server certificate %s accepted for %s\n", info.fingerprint, server);
    // The user's decision holds for this connection even when it cannot be remembered.
    (void)ServerFingerprints::Write(server, ServerFingerprints::Apply(change, known, info.fingerprint));
    return true;
}

bool IsTrustedBySystemStore(const CertificateInfo& info, const wxString& serverName)
{
    if (SystemStoreDisabled())
        return false;
    std::string detail;
    const bool trusted =
        IsTrustedByPlatformStore(info.certificate, info.chain, std::string(serverName.utf8_str()), detail);
    if (trusted)
        LogPrintfWide("Server certificate trusted by the system store for %s\n", serverName);
    else
        LogPrintfWide("System store does not trust the certificate for %s: %s\n", serverName, wxString::FromUTF8(detail));
    return trusted;
}
