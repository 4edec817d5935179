// SPDX-License-Identifier: MIT
// The protocol client: one command line, the server's optional input-data block and output-data
// request, and exactly one final status line per exchange; the generic commands built on it;
// and the opening of a session (greeting, format and feature agreement, authentication).
// It owns the TLS connection to the server and speaks through its byte channel. Created on the
// worker thread's stack for one run; used by that thread only.
#pragma once

#include "net/TlsChannel.h"
#include "net/Transport.h"
#include "protocol/KerberosTicket.h"
#include "settings/ConnectionParameters.h"

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class MemorySink;
class wxOutputStream;

// Bytes the agent sends after an output-data request; they are counted in the log, never shown.
using OutputData = std::span<const unsigned char>;

class ProtocolClient {
public:
    // Tickets up to this many characters travel on the command line, longer ones as output data.
    static constexpr size_t kMaxCommandLineTicket = 10240;

    // `context` is the run the client works for; null for a connection outside a run (an
    // in-memory peer), which reports nothing and has no user to ask.
    explicit ProtocolClient(RunContext* context);
    ~ProtocolClient();
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    // The way to the server: see TlsChannel::Connect.
    [[nodiscard]] bool Connect(const wxString& server, const ProxyChoice& proxy = {})
    {
        return connection.Connect(server, proxy);
    }
    // Speaks over `stack` (a connection made elsewhere: a socket pair, an in-memory peer) instead
    // of connecting; its parts report to Channel().
    void UseTransport(std::unique_ptr<Transport> stack) { connection.Channel().Adopt(std::move(stack), true); }
    TlsChannel& Connection() { return connection; }
    ByteChannel& Channel() { return connection.Channel(); }
    SSL* Session() const { return connection.Session(); }
    const wxString& ServerName() const { return connection.ServerName(); }

    // The channel's error record and state (see ByteChannel).
    void SetError(ErrorClass errorClass, const wxString& message, bool keepFirst)
    {
        connection.Channel().SetError(errorClass, message, keepFirst);
    }
    const wxString& LastError() const { return connection.Channel().LastError(); }
    bool IsCancelled() const { return connection.Channel().IsCancelled(); }
    bool IsOpen() const { return connection.Channel().IsOpen(); }
    bool IsQuiet() const { return connection.Channel().IsQuiet(); }
    void SetQuiet(bool value) { connection.Channel().SetQuiet(value); }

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
    void Disconnect() { connection.Channel().Close(); }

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
    void SetStep(RunStep step);
    void SetProgress(int percent);
    void SetDetail(const wxString& text);

    // Where Kerberos authentication gets its ticket; GetKerberosTicket unless replaced.
    void SetTicketSource(KerberosTicketSource source) { ticketSource = std::move(source); }

private:
    void OnBytesReceived(size_t count);
    // The user's answer to a challenge, empty when the prompt was dismissed.
    wxString AskChallenge(const wxString& challenge);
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

    RunContext* task;
    TlsChannel connection;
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
