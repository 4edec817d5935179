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
    std::vector<std::pair<ErrorClass, std::string>> errors;
    std::vector<int> steps;

    bool IsCancelled() override { return cancelled; }
    void ReportFailure(ErrorClass errorClass, const wxString& text) override
    {
        errors.emplace_back(errorClass, text.utf8_string());
    }
    void SetStep(RunStep step) override { steps.push_back(static_cast<int>(step)); }
    void RequestProxyCredentials(const wxString&) override {}
    // Checked in place without a user: a fingerprint stored here, or the system's store.
    bool AskCertificateDecision(TlsChannel& channel) override
    {
        return VerifyServerCertificate(channel, {fingerprints, TrustPolicy{}, nullptr});
    }

    MemoryFingerprintStore fingerprints;
};

// The protocol client over one end of a socket pair, the test being its server on the other end
// byte for byte. The client runs for the test's task (or the worker, or nothing), through this
// peer, which records the progress it reports and answers its challenges.
class PeerProto : private RunContext {
public:
    explicit PeerProto(RunContext* task);
    explicit PeerProto(ConnectionWorker& worker);
    ~PeerProto() override;
    PeerProto(const PeerProto&) = delete;
    PeerProto& operator=(const PeerProto&) = delete;

    ProtocolClient* operator->() { return &client; }
    ProtocolClient& Client() { return client; }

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

private:
    // What the client tells its run goes to the task given, if any.
    bool IsCancelled() override { return task != nullptr && task->IsCancelled(); }
    void ReportFailure(ErrorClass errorClass, const wxString& text) override;
    void SetStep(RunStep step) override;
    void RequestProxyCredentials(const wxString& text) override;
    void SetProgress(int percent) override;
    void SetDetail(const wxString& text) override;
    bool AskCertificateDecision(TlsChannel& channel) override;
    wxString AskChallengeResponse(const wxString& challenge) override;
    wxString LanguageName() const override { return task != nullptr ? task->LanguageName() : wxString(); }

    void Open();
    RunContext* task;
    bool viaWorker = false;
    int serverEnd = -1;
    ProtocolClient client{this};
};
