// SPDX-License-Identifier: MIT
#include "net/CertificateTrust.h"

#include "base/Log.h"
#include "net/CertificateInfo.h"
#include "net/ServerFingerprints.h"
#include "net/TlsChannel.h"
#include "platform/trust_store.h"
#include "settings/AgentSettings.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>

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


}  // namespace

bool VerifyServerCertificate(TlsChannel* channel, CertificateReviewer* reviewer)
{
    const CertificateInfo info(channel != nullptr ? channel->Session() : nullptr);
    if (info.fingerprint.empty()) {
        LogPrintf("No server certificate or no digest\n");
        if (reviewer != nullptr)
            reviewer->ReportMissingCertificate();
        return false;
    }
    return CheckServerCertificate(info, reviewer);
}

bool DecideCertificateWithoutUser(TlsChannel& channel)
{
    if (wxIsMainThread())
        return VerifyServerCertificate(&channel, nullptr);
    LogPrintf("No one to review the server certificate\n");
    return false;
}

bool CheckServerCertificate(const CertificateInfo& info, CertificateReviewer* reviewer)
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
    if (reviewer == nullptr) {
        LogPrintf("No one to review the server certificate\n");
        return false;
    }
    const int result = reviewer->Review(info, server, known, PolicyForbidsUntrusted());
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
