// SPDX-License-Identifier: MIT
#include "Session.h"

#include "ServerLimits.h"
#include "ServerLog.h"

#include <fnmatch.h>
#include <openssl/evp.h>

#include <charconv>
#include <memory>

namespace devserver {

namespace {

// Bounds the "> N" line that comes before output data; a count small enough for
// kMaxOutputDataBytes needs only a few digits.
constexpr size_t kMaxSizeLineBytes = 32;

// Lowercase hex, two characters per byte, high nibble first; a 20-byte SHA1 gives 40 characters.
std::string Hex(const unsigned char* bytes, unsigned int size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Keeps the configured order and joins with commas. With the defaults and --no-tn-config, the
// reply starts "TN-SCHEME,TN-BINARYPATCH".
std::string JoinFeatures(const ServerOptions& options)
{
    std::string text;
    for (const std::string& feature : options.features) {
        if (options.noTnConfig && feature == "TN-CONFIG")
            continue;
        text += (text.empty() ? "" : ",") + feature;
    }
    return text;
}

// The line that announces a data block of `size` bytes: ">N".
std::string DataBlockHeader(uint64_t size)
{
    // The server's header has no space: 1234 bytes give ">1234\n".
    std::string header(1, '>');
    header += std::to_string(size);
    header += '\n';
    return header;
}

// The agent writes "> N": a greater-than, one space and the decimal count.
bool ParseOutputSize(const std::string& line, size_t& size)
{
    // A digit is required right after "> ", so a sign or a second space is refused before
    // from_chars runs. The count must end the line: "> 17" gives 17, while "> 17 " and ">17" fail.
    if (line.size() < 3 || line.compare(0, 2, "> ") != 0 || line[2] < '0' || line[2] > '9')
        return false;
    const char* end = line.data() + line.size();
    const auto [ptr, ec] = std::from_chars(line.data() + 2, end, size);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Only references are kept, so the channel and the context must outlive the session.
Session::Session(ClientChannel& channel, const ServerContext& context, int clientId)
    : channel_(channel), context_(context), clientId_(clientId)
{
}

// Reads one command per turn until the client leaves, a reply fails, or Exchange decides to close.
// An overlong line cannot be answered in step, so it gets a -400 (when the reply can begin at all)
// and the connection is closed.
void Session::Run()
{
    std::string line;
    for (;;) {
        const ClientChannel::ReadResult read = channel_.ReadLine(line, kMaxCommandLineBytes);
        if (read == ClientChannel::ReadResult::Closed) {
            LogLine("client %d: connection ended", clientId_);
            return;
        }
        if (read == ClientChannel::ReadResult::TooLong) {
            LogLine("client %d: command line longer than %zu bytes; dropping the client", clientId_,
                    kMaxCommandLineBytes);
            if (channel_.BeginReply({}))
                (void)channel_.SendStatus("-400 Command line too long");
            channel_.Close(true);
            return;
        }
        if (!Exchange(line))
            return;
    }
}

// dataBytes_ is reset so the log reports only this command's block. Faults are looked up from the
// raw command line and applied by BeginReply, which may stall first. An empty status means the
// handler already wrote everything or failed to send, so no status line follows. The log shows a
// raw:LINE fault's text in place of the real status.
bool Session::Exchange(const std::string& line)
{
    dataBytes_ = 0;
    const ReplyFaults faults = context_.options.faults.ForCommand(line);
    if (faults.stallMs > 0)
        LogLine("client %d: stalling %d ms before the reply", clientId_, faults.stallMs);
    if (!channel_.BeginReply(faults)) {
        LogLine("client %d: %s -> (stopped while stalling)", clientId_, CommandForLog(line).c_str());
        return false;
    }
    const std::string status = context_.script ? RunScriptAnswer(line) : Dispatch(line);
    const bool sent = status.empty() || channel_.SendStatus(status);
    const std::string shown = channel_.Faults().rawStatus && !status.empty() ? *channel_.Faults().rawStatus : status;
    LogLine("client %d: %s -> %s%s%s", clientId_, CommandForLog(line).c_str(), shown.c_str(),
            dataBytes_ ? (" (data block of " + std::to_string(dataBytes_) + " bytes)").c_str() : "",
            channel_.Open() ? "" : " [connection closed]");
    if (!sent || !channel_.Open())
        return false;
    // QUIT and output data with broken framing end the session only after their status has gone
    // out.
    if (quit_ || dropAfterReply_) {
        channel_.Close(true);
        return false;
    }
    return true;
}

// QUIT and HELLO work in any state. The known-verb check comes before the state check, so an
// unknown verb sent before HELLO gets -400 rather than -403.
std::string Session::Dispatch(const std::string& line)
{
    ParsedCommand command;
    std::string error;
    if (!ParseCommandLine(line, command, error))
        return "-400 Malformed command: " + error;
    if (command.verb == "QUIT")
        return OnQuit();
    if (command.verb == "HELLO")
        return OnHello(command);
    const bool known = command.verb == "SET" || command.verb == "FEAT" || command.verb == "AUTH" ||
                       command.verb == "GET";
    if (!known)
        return "-400 Unknown command " + command.verb;
    if (state_ == State::Connected)
        return "-403 HELLO first";
    if (command.verb == "SET")
        return OnSet(command);
    if (command.verb == "FEAT")
        return OnFeat(command);
    if (command.verb == "AUTH")
        return OnAuth(command);
    return OnGet(command);
}

// HELLO is accepted in any state and always sets Greeted, so a second HELLO after login drops the
// client back to unauthenticated.
std::string Session::OnHello(const ParsedCommand& command)
{
    if (command.args.empty() || command.args[0] != "KW/1.0")
        return "-400 Unsupported protocol version";
    LogLine("client %d: banner '%s'", clientId_, command.tail.c_str());
    SetState(State::Greeted);
    return "+201 Corvane development server ready";
}

// The parameter name is the only argument; the value is the tail of the line. A format refused by
// an option falls through to the same -400 as an unknown one. The chosen format holds for the rest
// of the session.
std::string Session::OnSet(const ParsedCommand& command)
{
    if (command.args.size() != 1)
        return "-400 SET needs a name and a value";
    const std::string& name = command.args[0];
    if (name == "SERVER") {
        serverName_ = command.tail;
        return "+200";
    }
    if (name != "STRUCT-FORMAT")
        return "-400 Unknown parameter " + name;
    if (command.tail == "ZJSON" && !context_.options.refuseZjson) {
        format_ = Format::Zjson;
        return "+200";
    }
    if (command.tail == "JSON" && !context_.options.refuseJson) {
        format_ = Format::Json;
        return "+200";
    }
    return "-400 Unsupported format " + command.tail;
}

std::string Session::OnFeat(const ParsedCommand& command)
{
    LogLine("client %d: client features '%s'", clientId_, command.tail.c_str());
    if (context_.options.feat400)
        return "-400 No feature negotiation";
    return "+207 " + JoinFeatures(context_.options);
}

// A bare AUTH asks for output data. "AUTH KRB5 service ticket" carries a ticket on the line. "AUTH
// SIMPLE-PLAIN login response" only answers a pending challenge; a password arrives only through
// output data.
std::string Session::OnAuth(const ParsedCommand& command)
{
    if (command.args.empty())
        return AuthWithOutputData();
    if (command.args.size() == 3 && command.args[0] == "KRB5")
        return AuthWithTicket(command.args[1], command.args[2]);
    if (command.args.size() == 3 && command.args[0] == "SIMPLE-PLAIN")
        return AnswerChallenge(command.args[1], command.args[2]);
    return "-400 Malformed AUTH";
}

// "=" asks the client to send output data. If that framing is broken, the connection is dropped
// after the reply because the read position in the stream is no longer known. Credentials that are
// well framed but malformed keep the connection. The log masks the secret.
std::string Session::AuthWithOutputData()
{
    std::string data;
    if (!channel_.Send("=\n"))
        return {};
    if (!ReadOutputData(data)) {
        dropAfterReply_ = true;
        return "-400 Malformed output data";
    }
    OutputCredentials credentials;
    std::string error;
    if (!ParseOutputCredentials(data, credentials, error)) {
        LogLine("client %d: output data of %zu bytes refused: %s", clientId_, data.size(), error.c_str());
        return "-400 Malformed credentials";
    }
    LogLine("client %d: output data of %zu bytes: %s %s ****", clientId_, data.size(), credentials.method.c_str(),
            credentials.first.c_str());
    if (credentials.method == "SIMPLE-PLAIN")
        return AuthWithPassword(credentials.first, credentials.second);
    if (credentials.method == "KRB5")
        return AuthWithTicket(credentials.first, credentials.second);
    return "-400 Unknown authentication method " + credentials.method;
}

// A wrong login or password returns to Greeted. On success the challenges start again from the
// first one.
std::string Session::AuthWithPassword(const std::string& login, const std::string& password)
{
    if (!context_.users.Check(login, password)) {
        LogLine("client %d: wrong login or password for '%s'", clientId_, login.c_str());
        SetState(State::Greeted);
        return "-401 Authentication failed";
    }
    login_ = login;
    challengeIndex_ = 0;
    return NextChallengeOrWelcome();
}

// An accepted ticket skips the challenges and authenticates under the principal that Verify
// reports.
std::string Session::AuthWithTicket(const std::string& service, const std::string& ticket)
{
    std::string client;
    std::string error;
    if (!context_.kerberos.Verify(service, ticket, client, error)) {
        LogLine("client %d: Kerberos ticket for '%s' refused: %s", clientId_, service.c_str(), error.c_str());
        SetState(State::Greeted);
        return "-401 Authentication failed";
    }
    LogLine("client %d: Kerberos ticket for '%s' accepted from '%s'", clientId_, service.c_str(), client.c_str());
    login_ = client;
    SetState(State::Authenticated);
    return "+202 Welcome " + client;
}

// A response counts only while Challenging, for the same login and a challenge still pending. Any
// failure returns to Greeted, so the client must start again with its password.
std::string Session::AnswerChallenge(const std::string& login, const std::string& response)
{
    const UserEntry* user = context_.users.Find(login);
    if (state_ != State::Challenging || login != login_ || !user || challengeIndex_ >= user->challenges.size()) {
        SetState(State::Greeted);
        return "-401 Authentication failed";
    }
    if (!SecretsEqual(user->challenges[challengeIndex_].answer, response)) {
        LogLine("client %d: wrong answer to challenge %zu of '%s'", clientId_, challengeIndex_ + 1, login.c_str());
        SetState(State::Greeted);
        return "-401 Authentication failed";
    }
    ++challengeIndex_;
    return NextChallengeOrWelcome();
}

// Each pending challenge is sent as a -404 carrying its prompt. For a user with two challenges:
// the password gives -404 with prompt 1 (index 0), answer 1 gives -404 with prompt 2 (index 1),
// and answer 2 moves to index 2 and gives +202.
std::string Session::NextChallengeOrWelcome()
{
    const UserEntry* user = context_.users.Find(login_);
    if (user && challengeIndex_ < user->challenges.size()) {
        SetState(State::Challenging);
        return "-404 " + user->challenges[challengeIndex_].prompt;
    }
    SetState(State::Authenticated);
    return "+202 Welcome " + login_;
}

// With --no-auth a package may be fetched unauthenticated, but the configuration document always
// needs a login.
std::string Session::OnGet(const ParsedCommand& command)
{
    if (command.args.size() == 1 && command.args[0] == "KW-CONFIG") {
        if (state_ != State::Authenticated)
            return "-403 Not authenticated";
        return SendDocument();
    }
    if (command.args.size() == 2 && command.args[0] == "PACKAGE") {
        if (state_ != State::Authenticated && !context_.options.noAuth)
            return "-403 Not authenticated";
        return SendPackage(command.args[1]);
    }
    return "-400 Unknown GET name";
}

// --config-in-status takes precedence over the format. Otherwise ZJSON sends the compressed
// document and any other format sends the bytes as loaded. An empty return after a failed send
// stops Exchange from sending a status.
std::string Session::SendDocument()
{
    if (!context_.content.HasDocument())
        return "-404 No configuration document";
    if (context_.options.configInStatus)
        return "+203 " + context_.content.DocumentOnOneLine();
    const bool compressed = format_ == Format::Zjson;
    if (!SendDataBlock(compressed ? context_.content.CompressedDocument(context_.options.compression)
                                  : context_.content.Document()))
        return {};
    return "+205 Configuration";
}

// The header announces the size taken when the file was opened. The body is streamed in
// kPackageChunkBytes pieces and hashed as it is sent, so the digest covers exactly the bytes
// written. A short read closes the connection, because the announced length can no longer be met.
std::string Session::SendPackage(const std::string& name)
{
    std::ifstream file;
    uint64_t size = 0;
    std::string error;
    if (!context_.content.OpenPackage(name, file, size, error))
        return "-404 " + error;
    const bool sha1 = context_.options.digest == DigestKind::Sha1;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(digest.get(), sha1 ? EVP_sha1() : EVP_md5(), nullptr);
    if (!channel_.Send(DataBlockHeader(size)))
        return {};
    std::string chunk(kPackageChunkBytes, '\0');
    uint64_t left = size;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (!file.read(chunk.data(), static_cast<std::streamsize>(want))) {
            LogLine("client %d: package %s shrank while being sent; dropping the client", clientId_, name.c_str());
            channel_.Close(false);
            return {};
        }
        EVP_DigestUpdate(digest.get(), chunk.data(), want);
        if (!channel_.Send(std::string_view(chunk.data(), want)))
            return {};
        left -= want;
        dataBytes_ += want;
    }
    if (!channel_.Send("\n"))
        return {};
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.get(), value, &length);
    std::string hex = Hex(value, length);
    // Changes only the last hex character, to '1' if it was '0' and to '0' otherwise: "...a0"
    // becomes "...a1" and "...3f" becomes "...30".
    if (channel_.Faults().wrongDigest)
        hex.back() = hex.back() == '0' ? '1' : '0';
    return (sha1 ? "+208 " : "+205 ") + hex;
}

std::string Session::OnQuit()
{
    quit_ = true;
    return "+200 Bye";
}

// scriptIndex_ belongs to the session, so each connection starts at the top of the script. A
// mismatch leaves the index where it is, so the same answer can be matched on a later try. fnmatch
// runs with no flags, so '*' also matches '/' and spaces. Once the script is used up, only QUIT
// gets a normal answer. The steps carry the whole reply, so an empty status is returned and
// Exchange sends no status line.
std::string Session::RunScriptAnswer(const std::string& line)
{
    const std::vector<ScriptAnswer>& answers = context_.script->Answers();
    if (scriptIndex_ >= answers.size()) {
        if (line == "QUIT")
            return OnQuit();
        return "-400 End of script";
    }
    const ScriptAnswer& answer = answers[scriptIndex_];
    if (fnmatch(answer.pattern.c_str(), line.c_str(), 0) != 0)
        return "-400 Script expected " + answer.pattern;
    ++scriptIndex_;
    for (const ScriptStep& step : answer.steps) {
        bool ok = true;
        switch (step.kind) {
        case ScriptStep::Kind::Line:
            ok = channel_.Send(step.text + "\n");
            // A verbatim line starting with "=" makes the server consume the client's output data
            // before the next step. The data is read and counted, then discarded.
            if (ok && !step.text.empty() && step.text[0] == '=') {
                std::string data;
                ok = ReadOutputData(data);
                LogLine("client %d: script read output data of %zu bytes", clientId_, data.size());
            }
            break;
        case ScriptStep::Kind::Data:
            ok = SendDataBlock(step.text);
            break;
        case ScriptStep::Kind::Raw:
            ok = channel_.Send(step.text);
            break;
        case ScriptStep::Kind::Sleep:
            // A false result from the sleep ends the remaining steps, as any failed send does.
            ok = context_.stop.Sleep(step.sleepMs);
            break;
        case ScriptStep::Kind::Close:
            channel_.Close(true);
            ok = false;
            break;
        }
        if (!ok)
            break;
    }
    // scriptIndex_ has already been incremented, so the logged answer number starts at 1.
    LogLine("client %d: script answer %zu sent (%zu bytes)", clientId_, scriptIndex_, channel_.ReplyBytes());
    return {};
}

// The "> N" line is read under its own small bound, and the size is checked against the limit
// before any data is read. Then exactly N bytes must arrive, followed by a line end.
bool Session::ReadOutputData(std::string& data)
{
    std::string line;
    size_t size = 0;
    if (channel_.ReadLine(line, kMaxSizeLineBytes) != ClientChannel::ReadResult::Line || !ParseOutputSize(line, size)) {
        LogLine("client %d: expected '> N' before output data", clientId_);
        return false;
    }
    if (size > kMaxOutputDataBytes) {
        LogLine("client %d: output data of %zu bytes is over the limit of %zu", clientId_, size, kMaxOutputDataBytes);
        return false;
    }
    std::string end;
    if (!channel_.ReadExact(size, data) ||
        channel_.ReadLine(end, 0) != ClientChannel::ReadResult::Line) {
        LogLine("client %d: output data not followed by a line end", clientId_);
        return false;
    }
    return true;
}

// The bytes are counted before sending, so the log shows the size even if a send fails. For
// example, "ab" goes out as ">2\n", then "ab", then "\n".
bool Session::SendDataBlock(const std::string& bytes)
{
    dataBytes_ += bytes.size();
    return channel_.Send(DataBlockHeader(bytes.size())) && channel_.Send(bytes) && channel_.Send("\n");
}

// Only real changes are logged, so repeating a failure while Greeted adds no transition line.
void Session::SetState(State state)
{
    if (state == state_)
        return;
    LogLine("client %d: %s -> %s", clientId_, StateName(state_), StateName(state));
    state_ = state;
}

// Challenging is logged as "challenged". The "?" cannot be reached while the switch covers every
// value of State.
const char* Session::StateName(State state)
{
    switch (state) {
    case State::Connected:
        return "connected";
    case State::Greeted:
        return "greeted";
    case State::Challenging:
        return "challenged";
    case State::Authenticated:
        return "authenticated";
    }
    return "?";
}

}  // namespace devserver
