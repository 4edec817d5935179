// SPDX-License-Identifier: MIT
// The protocol client: one command line, the server's optional input-data block and output-data
// request, and exactly one final status line per exchange; the generic commands built on it;
// and the opening of a session (greeting, format and feature agreement, authentication).
// Created on the worker thread's stack for one run; used by that thread only.
#pragma once

#include "net/TlsChannel.h"
#include "protocol/KerberosTicket.h"
#include "settings/ConnectionParameters.h"

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class MemorySink;
class wxOutputStream;

// Bytes the agent sends after an output-data request; they are counted in the log, never shown.
using OutputData = std::span<const unsigned char>;

class ProtocolClient : public TlsChannel {
public:
    // Tickets up to this many characters travel on the command line, longer ones as output data.
    static constexpr size_t kMaxCommandLineTicket = 10240;

    // `context` is the run the client works for; null for a connection outside a run (an
    // in-memory peer), which reports nothing and has no user to ask.
    explicit ProtocolClient(RunContext* context);
    ~ProtocolClient() override;

    // One exchange. `sink` takes an input-data block (none is accepted without it); `outData`
    // answers an output-data request (none is accepted without it); `reserve`, when given, is
    // the memory sink to prepare for the announced block size.
    [[nodiscard]] bool SendCommand(const wxString& text, uint32_t* code = nullptr, wxString* statusText = nullptr,
                                   wxOutputStream* sink = nullptr, const OutputData* outData = nullptr,
                                   MemorySink* reserve = nullptr);
    static wxString QuoteArg(const wxString& text);

    // "GET name": 200 and 205 give the input data, 203 the status text, in `buffer`.
    [[nodiscard]] bool Get(const wxString& name, wxMemoryBuffer& buffer, bool quiet);
    // "GET name" into `stream`: 205 gives "MD5:<text>", 208 "SHA1:<text>" as `digest`.
    [[nodiscard]] bool GetToStream(const wxString& name, wxOutputStream& stream, wxString* digest);
    // "SET name value"; the value goes unquoted. Only with `report` is a refusal reported.
    [[nodiscard]] bool Set(const wxString& name, const wxString& value, bool report);
    // "FEAT features"; a refusal is not reported and leaves the connection open.
    [[nodiscard]] bool Feat(const wxString& features);
    bool HasServerFeature(const wxString& word) const;
    const std::vector<wxString>& ServerFeatures() const { return serverFeatures; }
    // "QUIT"; any status will do.
    [[nodiscard]] bool Quit();
    // Ends the connection without a word to the server.
    void Disconnect() { Close(); }

    // The whole opening, up to an authenticated session with a server that serves
    // configurations: transport, HELLO, SET SERVER, format and features, AUTH.
    [[nodiscard]] bool OpenSession(const ConnectionParameters& parameters);
    // Its steps.
    [[nodiscard]] bool OpenTransport(const ConnectionParameters& parameters);
    [[nodiscard]] bool Hello();
    [[nodiscard]] bool NegotiateFeatures();
    [[nodiscard]] bool Authenticate(const ConnectionParameters& parameters);
    // Whom a challenge of any exchange answers for: the user of a password login; under any
    // other method a challenge fails. OpenSession and Authenticate set it.
    void AnswerChallengesFor(const ConnectionParameters& parameters);
    // One exchange of the authentication family; a 404 status turns into a challenge round.
    [[nodiscard]] bool AuthCommand(const wxString& text, uint32_t expected, bool quiet,
                                   const OutputData* outData = nullptr);
    [[nodiscard]] bool ChallengeResponse(const wxString& challenge);

    // Byte progress of the package phases: enabled while a download or an extraction runs;
    // `total` must not be 0.
    void EnableProgress(bool enabled) { progressEnabled = enabled; }
    void StartProgress(uint64_t total);
    void SetProgressActive(bool active) { progressActive = active; }
    // While progress is active: `done` bytes of the total so far, shown when the percentage
    // changes.
    void UpdateProgress(uint64_t done);

    // Reports to the run's task (nothing outside a run).
    void SetStep(int step);
    void SetProgress(int percent) { ReportProgress(percent); }
    void SetDetail(const wxString& text);

    // Where Kerberos authentication gets its ticket; GetKerberosTicket unless replaced.
    void SetTicketSource(KerberosTicketSource source) { ticketSource = std::move(source); }

protected:
    void OnBytesReceived(size_t count) override;
    virtual void ReportProgress(int percent);
    // The user's answer to a challenge, empty when the prompt was dismissed.
    virtual wxString AskChallenge(const wxString& challenge);

private:
    bool ReceiveInputData(const wxString& sizeText, wxOutputStream* sink, MemorySink* reserve);
    bool SendOutputData(const OutputData* outData);
    wxString ReadReplyLine();
    // Reports a failed exchange of command `word`, unless the task was cancelled.
    void ReportSendFailure(const wxString& word);
    void ReportUnexpectedCode(const wxString& command, uint32_t code, const wxString& statusText);

    bool AuthenticateWithPassword(const wxString& user, const SensitiveValue& password);
    bool AuthenticateWithKerberos(const wxString& service);
    wxString ClientFeatureString();
    void ShowPercentOf(uint64_t done);

    std::vector<wxString> serverFeatures;
    // The user a challenge round answers for; none outside a password login.
    std::optional<wxString> challengeUser;
    KerberosTicketSource ticketSource = &GetKerberosTicket;
    bool progressEnabled = false;
    bool progressActive = false;
    uint64_t progressTotal = 0;
    uint64_t progressDone = 0;
    int32_t progressLastPercent = -1;
};
