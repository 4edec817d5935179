// SPDX-License-Identifier: MIT
// In-process peers for the protocol tests: the protocol client on one end of a socket pair
// with the test as its server on the other, and a task that records what it is told.
#pragma once

#include "net/CertificateTrust.h"
#include "net/RunContext.h"
#include "protocol/ProtocolClient.h"
#include "support/MemoryFingerprintStore.h"
#include "support/SettingsScope.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class ConnectionWorker;

struct RecordingTask : RunContext {
    std::atomic<bool> cancelled{false};
    std::vector<std::pair<int, std::string>> errors;  // kind, then message
    std::vector<int> steps;

    bool IsCancelled() override { return cancelled; }
    void SetErrorKind(int kind) override { errors.emplace_back(kind, std::string()); }
    void SetErrorMessage(const wxString& text) override { errors.back().second = text.utf8_string(); }
    void SetStep(int step) override { steps.push_back(step); }
    void RequestProxyCredentials(const wxString&) override {}
    // Checked in place without a user: a fingerprint stored here, or the system's store.
    bool AskCertificateDecision(TlsChannel& channel) override
    {
        return VerifyServerCertificate(channel, {fingerprints, TrustPolicy{}, nullptr});
    }

    MemoryFingerprintStore fingerprints;
};

// The protocol client over a plain socket that the test's server end talks to byte for byte.
class PeerProto : public ProtocolClient {
public:
    explicit PeerProto(RunContext* task);
    explicit PeerProto(ConnectionWorker& worker);
    ~PeerProto() override;

    // The server's end: write replies into it, read the agent's bytes from it.
    int ServerEnd() const { return serverEnd; }
    void Reply(const std::string& bytes);
    // Ends the server's writing, so that a client waiting for more sees the connection closed.
    void EndReplies();
    // Everything the agent has written so far.
    std::string Sent();

    std::vector<int> progress;
    std::vector<std::string> writes;  // what each write to the socket carried
    std::vector<std::string> challenges;
    std::vector<std::string> answers;  // given to challenges in turn; then dismissed

protected:
    long Send(const void* data, size_t length) override
    {
        const long sent = ByteChannel::Send(data, length);
        if (sent > 0)
            writes.emplace_back(static_cast<const char*>(data), static_cast<size_t>(sent));
        return sent;
    }
    long Receive(void* buffer, size_t length) override { return ByteChannel::Receive(buffer, length); }
    bool HasPendingInput() override { return false; }
    void Close() override { CloseSocket(); }
    void ReportProgress(int percent) override;
    wxString AskChallenge(const wxString& challenge) override;

private:
    void Open();
    int serverEnd = -1;
    bool viaWorker = false;
};

