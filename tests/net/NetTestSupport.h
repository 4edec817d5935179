// SPDX-License-Identifier: MIT
// In-process peers for the transport tests: a byte channel over any socket and a task that
// records what it is told.
#pragma once

#include "net/ByteChannel.h"
#include "net/SocketTransport.h"
#include "net/CertificateTrust.h"
#include "net/RunContext.h"
#include "support/Loopback.h"
#include "support/MemoryFingerprintStore.h"
#include "ui/CertificateReviewDialog.h"

#include <atomic>
#include <string>
#include <vector>

struct RecordingTask : RunContext {
    std::atomic<bool> cancelled{false};
    std::vector<std::pair<ErrorClass, std::string>> errors;
    std::vector<int> steps;
    int credentialRequests = 0;
    std::vector<std::string> credentialRefusals;  // what each request said of the credentials sent
    // What the certificate decision consults.
    MemoryFingerprintStore fingerprints;
    TrustPolicy policy;

    bool IsCancelled() override { return cancelled; }
    void ReportFailure(ErrorClass errorClass, const wxString& text) override
    {
        errors.emplace_back(errorClass, text.utf8_string());
    }
    void SetStep(RunStep step) override { steps.push_back(static_cast<int>(step)); }
    void RequestProxyCredentials(const wxString& refusal) override
    {
        ++credentialRequests;
        credentialRefusals.push_back(refusal.utf8_string());
    }
    // The review in place, on the thread that connects: the agent's own dialogs.
    bool AskCertificateDecision(TlsChannel& channel) override
    {
        CertificateReviewDialogs dialogs;
        return VerifyServerCertificate(channel, {fingerprints, policy, &dialogs});
    }
};

// Puts an already connected socket under `channel` as its whole stack, open: the channel
// without TLS.
inline void AdoptSocket(ByteChannel& channel, int fd)
{
    channel.Adopt(std::make_unique<SocketTransport>(fd, channel), true);
}
