// SPDX-License-Identifier: MIT
// The opening of a session on the protocol client: transport, greeting, format and features,
// and authentication with its challenge rounds.
#include "protocol/ProtocolClient.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "base/SensitiveValue.h"
#include "net/RunContext.h"
#include "platform/hw_address.h"
#include "platform/os_version.h"
#include "protocol/ClientFeatures.h"
#include "protocol/KerberosTicket.h"
#include "protocol/ReplyCodes.h"
#include "settings/AgentPaths.h"

#include <wx/intl.h>

namespace {

// The banner is built at compile time from the version macro and sent after "HELLO KW/1.0 ".
constexpr char kAgentBanner[] = "Corvane agent version " CORVANE_VERSION "-windows talking";

// Error reports name only the command word, so "AUTH SIMPLE-PLAIN user secret" is reported as
// "AUTH" and no argument reaches a message.
wxString FirstWord(const wxString& text)
{
    return text.BeforeFirst(' ');
}

bool IsKnownMethod(AuthMethod method)
{
    return method == AuthMethod::Password || method == AuthMethod::Kerberos;
}

// The span points into `clear`, so it is only usable while `clear` lives; the callers keep both in
// one scope.
OutputData BytesOf(const SensitiveValue& clear)
{
    return clear.ClearBytes();
}

}  // namespace

bool ProtocolClient::OpenSession(const ConnectionParameters& parameters)
{
    // The server may challenge any exchange of the opening, the greeting included.
    AnswerChallengesFor(parameters);
    // The method is checked before connecting, and the greeting goes through AuthCommand, so it
    // can be challenged too.
    if (!OpenTransport(parameters) || !Hello())
        return false;
    // Servers that do not know the name they are addressed by refuse it; that is no failure.
    (void)Set("SERVER", ServerName(), false);
    SetStep(RunStep::Negotiating);
    if (!NegotiateFeatures())
        return false;
    // A server that does not announce TN-CONFIG, including one that gave no feature list at all,
    // is refused here.
    if (!HasServerFeature("TN-CONFIG")) {
        SetError(ErrorClass::Protocol, wxString::Format(_("%s agent is not compatible with this server"), kProductName), false);
        return false;
    }
    SetStep(RunStep::Authenticating);
    return Authenticate(parameters);
}

void ProtocolClient::SetStep(RunStep step)
{
    if (task != nullptr)
        task->SetStep(step);
}

bool ProtocolClient::OpenTransport(const ConnectionParameters& parameters)
{
    if (!IsKnownMethod(parameters.auth)) {
        SetError(ErrorClass::Authentication, _("Unknown authentication method"), false);
        return false;
    }
    // An unknown method fails before any connection is made.
    return Connect(parameters.server, parameters.proxy);
}

bool ProtocolClient::Hello()
{
    return AuthCommand(wxString("HELLO KW/1.0 ") + kAgentBanner, ReplyCode::kHello, false);
}

bool ProtocolClient::AuthCommand(const wxString& text, uint32_t expected, bool quiet, const OutputData* outData)
{
    uint32_t code = 0;
    wxString statusText;
    // No sink is given, so a reply carrying input data fails the exchange.
    const bool exchanged = SendCommand(text, &code, &statusText, nullptr, outData);
    // A cancelled run ends quietly, even when the server has just said yes.
    if (IsCancelled())
        return false;
    if (!exchanged) {
        ReportSendFailure(FirstWord(text));
        return false;
    }
    // The expected code is checked first, so an exchange expecting the challenge code would never
    // start a challenge round.
    if (code == expected)
        return true;
    // ChallengeResponse ends in another AuthCommand, so a server may chain challenge rounds, each
    // one asking the user again.
    if (code == ReplyCode::kChallenge)
        return ChallengeResponse(statusText);
    // `quiet` silences only refusals; send failures and challenge rounds are handled as usual.
    if (quiet)
        return false;
    if (code == ReplyCode::kAuthFailed)
        SetError(ErrorClass::Authentication, _("Authentication failed"), false);
    else
        ReportUnexpectedCode(FirstWord(text), code, statusText);
    return false;
}

bool ProtocolClient::Authenticate(const ConnectionParameters& parameters)
{
    // Set again, so Authenticate called on its own also knows whom challenges answer for.
    AnswerChallengesFor(parameters);
    switch (parameters.auth) {
    case AuthMethod::Password:
        return AuthenticateWithPassword(parameters.user, parameters.password);
    case AuthMethod::Kerberos:
        return AuthenticateWithKerberos(parameters.kerberosService);
    // Unreachable through OpenSession, which checks the method first, but Authenticate can be
    // called alone.
    default:
        SetError(ErrorClass::Authentication, _("Unknown authentication method"), false);
        return false;
    }
}

bool ProtocolClient::AuthenticateWithPassword(const wxString& user, const SensitiveValue& password)
{
    SensitiveValue credentials;
    // The credentials "SIMPLE-PLAIN <quoted user> <password>" travel as output data after a bare
    // "AUTH", so the password never appears in the logged command line; SendOutputData logs only
    // the byte count.
    credentials.AppendText("SIMPLE-PLAIN " + QuoteArg(user) + " ", false);
    credentials.AppendValue(password, true);
    bool accepted = false;
    {
        // The unmasked copy lives only for this block, released as soon as the exchange is over.
        const SensitiveValue clear = credentials.UnmaskedCopy();
        const OutputData bytes = BytesOf(clear);
        accepted = AuthCommand("AUTH", ReplyCode::kAuthenticated, false, &bytes);
    }
    credentials.Wipe();
    return accepted;
}

bool ProtocolClient::AuthenticateWithKerberos(const wxString& service)
{
    SensitiveValue ticket;
    wxString reason;
    // An empty `reason` leaves the message ending after the colon.
    if (!ticketSource(service, ticket, reason)) {
        SetError(ErrorClass::Authentication, _("Could not get kerberos ticket: ") + reason, false);
        return false;
    }
    // Tickets are Base64, so their length in bytes is their length in characters.
    if (ticket.Length() <= kMaxCommandLineTicket)
        return AuthCommand("AUTH KRB5 " + QuoteArg(service) + " " + QuoteArg(ticket.ToText()),
                           ReplyCode::kAuthenticated, false);
    SensitiveValue data;
    const wxString prefixText = "KRB5 " + QuoteArg(service) + " ";
    // The prefix is converted with the C library's encoding, and the ticket bytes follow it: "KRB5
    // <quoted service> <ticket>", the same words the short form puts after "AUTH ".
    const wxScopedCharBuffer prefix = prefixText.mb_str(wxConvLibc);
    data.AppendBytes(prefix.data(), prefix.length(), false);
    data.AppendValue(ticket, true);
    const SensitiveValue clear = data.UnmaskedCopy();
    const OutputData bytes = BytesOf(clear);
    return AuthCommand("AUTH", ReplyCode::kAuthenticated, false, &bytes);
}

void ProtocolClient::AnswerChallengesFor(const ConnectionParameters& parameters)
{
    // Only a password login answers challenges, as its own user.
    if (parameters.auth == AuthMethod::Password)
        challengeUser = parameters.user;
    else
        challengeUser.reset();
}

bool ProtocolClient::ChallengeResponse(const wxString& challenge)
{
    // Without a challenge user, which means any method other than password, a challenge fails with
    // the unknown-method error.
    if (!challengeUser) {
        SetError(ErrorClass::Authentication, _("Unknown authentication method"), false);
        return false;
    }
    const wxString response = AskChallenge(challenge);
    // A dismissed prompt gives an empty answer and aborts the login.
    if (response.empty()) {
        SetError(ErrorClass::Authentication, _("Challenge/Response aborted"), false);
        return false;
    }
    // The answer is sent quoted on the command line as a password login for the stored user.
    return AuthCommand("AUTH SIMPLE-PLAIN " + QuoteArg(*challengeUser) + " " + QuoteArg(response),
                       ReplyCode::kAuthenticated, false);
}

bool ProtocolClient::NegotiateFeatures()
{
    // ZJSON is tried without a report; only a refusal of the JSON fallback is reported.
    if (!Set("STRUCT-FORMAT", "ZJSON", false)) {
        LogPrintf("zjson format unsupported");
        if (!Set("STRUCT-FORMAT", "JSON", true))
            return false;
    }
    const wxString features = ClientFeatureString();
    LogPrintfWide("features: %s\n", features);
    // A refusal with the connection still open counts as success with no server features, so
    // OpenSession's TN-CONFIG check then fails.
    if (Feat(features))
        return true;
    // A server without feature negotiation answers with another code and stays connected.
    return IsOpen();
}

wxString ProtocolClient::ClientFeatureString()
{
    ClientFeatureInputs inputs;
    inputs.osVersion = AgentPaths::Get().OsVersion();
    inputs.os64Bit = IsOs64Bit();
    // Outside a run the language is sent empty.
    inputs.language = task != nullptr ? task->LanguageName() : wxString();
    // The hardware address is taken for the socket of this connection.
    inputs.hardwareAddress = HardwareAddressFor(Channel().Socket());
    return BuildClientFeatures(inputs);
}
