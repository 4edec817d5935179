// SPDX-License-Identifier: MIT
// In-process peers for the transport tests: a plain channel over any socket and a task that
// records what it is told.
#pragma once

#include "net/ByteChannel.h"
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
    std::vector<std::pair<int, std::string>> errors;  // kind, then message
    std::vector<int> steps;
    int credentialRequests = 0;
    // What the certificate decision consults.
    MemoryFingerprintStore fingerprints;
    TrustPolicy policy;

    bool IsCancelled() override { return cancelled; }
    void SetErrorKind(int kind) override { errors.emplace_back(kind, std::string()); }
    void SetErrorMessage(const wxString& text) override { errors.back().second = std::string(text.utf8_str()); }
    void SetStep(int step) override { steps.push_back(step); }
    void RequestProxyCredentials(const wxString&) override { ++credentialRequests; }
    // The review in place, on the thread that connects: the agent's own dialogs.
    bool AskCertificateDecision(TlsChannel& channel) override
    {
        CertificateReviewDialogs dialogs;
        return VerifyServerCertificate(channel, {fingerprints, policy, &dialogs});
    }
};

// The byte channel without TLS: closing just closes the socket.
class PlainChannel : public ByteChannel {
public:
    explicit PlainChannel(RunContext* task, const wxString& name = "test channel") : ByteChannel(task, name) {}
    ~PlainChannel() override { CloseSocket(); }

    // Takes over an already connected socket as an open channel.
    void Adopt(int fd)
    {
        socket = fd;
        flags = IO_CONNECTED | IO_OPEN;
    }
    size_t received = 0;

protected:
    void Close() override { CloseSocket(); }
    void OnBytesReceived(size_t count) override { received += count; }
};
