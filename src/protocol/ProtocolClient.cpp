// SPDX-License-Identifier: MIT
#include "protocol/ProtocolClient.h"

#include "base/Log.h"
#include "base/SecureBuffer.h"
#include "net/RunContext.h"
#include "protocol/MemorySink.h"
#include "protocol/ReplyCodes.h"
#include "protocol/ReplyLines.h"

#include <wx/intl.h>
#include <wx/stream.h>

#include <string>

namespace {

// Progress is shown in whole percent, 0 to 100.
constexpr uint32_t kPercent = 100;

}  // namespace

// Every chunk the channel receives is passed to the progress count; it moves the display only
// while progress is active.
ProtocolClient::ProtocolClient(RunContext* context) : task(context), connection(context)
{
    Channel().OnChunkReceived([this](size_t count) { OnBytesReceived(count); });
}

ProtocolClient::~ProtocolClient() = default;

wxString ProtocolClient::QuoteArg(const wxString& text)
{
    return QuoteProtocolArg(text);
}

// The reply comes in a fixed order: an optional input-data line starting with ">", then an
// optional output-data request starting with "=", then the status line. Either optional part
// appears at most once, and an out-of-order line is parsed as a status and fails.
bool ProtocolClient::SendCommand(const wxString& text, uint32_t* code, wxString* statusText, wxOutputStream* sink,
                                 const OutputData* outData, MemorySink* reserve)
{
    LogPrintfWide(">> %s\n", text);
    if (!Channel().WriteString(text + "\n") || !Channel().Flush())
        return false;
    wxString line = ReadReplyLine();
    // An empty line is taken as a failed read, so the exchange stops here.
    if (line.empty())
        return false;
    // The rest of the line after ">" is the size of the block that follows.
    if (line.StartsWith(">")) {
        if (!ReceiveInputData(line.Mid(1), sink, reserve))
            return false;
        line = ReadReplyLine();
        if (line.empty())
            return false;
    }
    if (line.StartsWith("=")) {
        if (!SendOutputData(outData))
            return false;
        line = ReadReplyLine();
        if (line.empty())
            return false;
    }
    StatusLine status;
    // A status line that does not parse fails the exchange with a protocol error.
    if (!ParseStatusLine(line, status)) {
        SetError(ErrorClass::Protocol, _("Invalid KW protocol usage (status/code)"), false);
        return false;
    }
    LogPrintfWide("st:%c code:%lu status:%s\n", status.status, static_cast<unsigned long>(status.code), status.text);
    // Code and text are only written for callers that ask for them.
    if (code != nullptr)
        *code = status.code;
    if (statusText != nullptr)
        *statusText = status.text;
    return true;
}

wxString ProtocolClient::ReadReplyLine()
{
    const wxString line = Channel().ReadLine(false, ErrorClass::Protocol, _("Invalid KW protocol usage (status/code)"));
    LogPrintfWide("<< %s\n", line);
    return line;
}

bool ProtocolClient::ReceiveInputData(const wxString& sizeText, wxOutputStream* sink, MemorySink* reserve)
{
    // Input data is refused outright when the caller gave nowhere to put it.
    if (sink == nullptr) {
        SetError(ErrorClass::Protocol, _("Unexpected input data in reply"), false);
        return false;
    }
    uint32_t size = 0;
    // The size is parsed as 32 bits, which is why an announcement is at most 4 GiB.
    if (!ParseInputDataSize(sizeText, size)) {
        SetError(ErrorClass::Protocol, _("Invalid KW protocol usage (input data size)"), false);
        return false;
    }
    // Reserve caps the room made at kMaxReserveBytes; the sink grows past that as bytes really
    // arrive.
    if (reserve != nullptr)
        reserve->Reserve(size);
    // Byte progress counts only while this block is read, and only if enabled, so chunks from
    // command and status lines never move it.
    progressActive = progressEnabled;
    const bool received = Channel().ReadToStream(*sink, size);
    progressActive = false;
    if (!received)
        return false;
    // The block ends with an empty line, which is not logged.
    const wxString terminator = Channel().ReadLine(false, ErrorClass::Protocol, _("Invalid KW protocol usage (status/code)"));
    // Fails when the line after the block is not empty or the channel has closed.
    return terminator.empty() && IsOpen();
}

bool ProtocolClient::SendOutputData(const OutputData* outData)
{
    // An output-data request without data from the caller ends the exchange.
    if (outData == nullptr) {
        // Not a text for the user to read: it names a fault of the server.
        SetError(ErrorClass::Protocol, "Outdata required without input", false);
        return false;
    }
    // For 300 bytes the size line is "> 300\n", then come the bytes and a closing "\n": 307 bytes
    // in one write.
    const std::string sizeLine = "> " + std::to_string(outData->size()) + "\n";
    LogPrintf(">> %s", sizeLine.c_str());
    LogPrintf(">> ... %zu bytes...\n", outData->size());
    // One write for the whole block: written in pieces, each piece after the first would wait
    // for the server's delayed acknowledgement of the one before.
    SecureBuffer block(sizeLine.size() + outData->size() + 2);
    block.Append(reinterpret_cast<const unsigned char*>(sizeLine.data()), sizeLine.size());
    block.Append(outData->data(), outData->size());
    block.Append(reinterpret_cast<const unsigned char*>("\n"), 1);
    return Channel().Write(block.Data(), block.Length()) && Channel().Flush();
}

// Cancellation suppresses the report; otherwise keepFirst is passed as true, unlike the other
// reports here.
void ProtocolClient::ReportSendFailure(const wxString& word)
{
    if (!IsCancelled())
        SetError(ErrorClass::Protocol, wxString::Format(_("Unexpected error when sending command %s"), word), true);
}

void ProtocolClient::ReportUnexpectedCode(const wxString& command, uint32_t code, const wxString& statusText)
{
    SetError(ErrorClass::Protocol,
             wxString::Format(_("Unexpected reply code for command %s: %u: %s"), command, code, statusText), false);
}

bool ProtocolClient::Get(const wxString& name, wxMemoryBuffer& buffer, bool quiet)
{
    // The buffer is emptied first, so it holds only this reply.
    buffer.SetDataLen(0);
    MemorySink sink(buffer);
    uint32_t code = 0;
    wxString statusText;
    // The same sink takes the block and is prepared for its announced size.
    if (!SendCommand("GET " + name, &code, &statusText, &sink, nullptr, &sink)) {
        ReportSendFailure("GET");
        return false;
    }
    // The OK and MD5-data codes leave the received input data in the buffer.
    if (code == ReplyCode::kOk || code == ReplyCode::kDataWithMd5)
        return true;
    if (code == ReplyCode::kValueInText) {
        // The status text, converted with the C library's encoding, replaces whatever input data
        // was received.
        const wxScopedCharBuffer local = statusText.mb_str(wxConvLibc);
        buffer.SetDataLen(0);
        buffer.AppendData(local.data(), local.length());
        return true;
    }
    // With `quiet`, an unexpected code fails without an error being set.
    if (!quiet)
        ReportUnexpectedCode("GET " + name, code, statusText);
    return false;
}

bool ProtocolClient::GetToStream(const wxString& name, wxOutputStream& stream, wxString* digest)
{
    uint32_t code = 0;
    wxString statusText;
    // No reserve is given here, since the stream is not a memory sink.
    if (!SendCommand("GET " + name, &code, &statusText, &stream)) {
        ReportSendFailure("GET");
        return false;
    }
    // Only the two digest-carrying data codes count; a plain OK without a digest is a failure
    // here, unlike in Get.
    if (code != ReplyCode::kDataWithMd5 && code != ReplyCode::kDataWithSha1) {
        ReportUnexpectedCode("GET " + name, code, statusText);
        return false;
    }
    if (digest != nullptr)
        *digest = (code == ReplyCode::kDataWithMd5 ? "MD5:" : "SHA1:") + statusText;
    return true;
}

bool ProtocolClient::Set(const wxString& name, const wxString& value, bool report)
{
    uint32_t code = 0;
    wxString statusText;
    // Name and value are joined with single spaces and neither is quoted.
    if (!SendCommand("SET " + name + " " + value, &code, &statusText)) {
        ReportSendFailure("SET");
        return false;
    }
    if (code == ReplyCode::kOk)
        return true;
    if (report)
        ReportUnexpectedCode("SET " + name, code, statusText);
    return false;
}

bool ProtocolClient::Feat(const wxString& features)
{
    // The list is cleared first, so any failure leaves the server with no known features.
    serverFeatures.clear();
    uint32_t code = 0;
    wxString statusText;
    if (!SendCommand("FEAT " + features, &code, &statusText)) {
        ReportSendFailure("FEAT");
        return false;
    }
    // Any other code fails without an error being set; NegotiateFeatures decides what that means.
    if (code != ReplyCode::kFeatures)
        return false;
    // A '\0' escape turns escaping off in wxSplit, so every comma separates two features.
    for (const wxString& feature : wxSplit(statusText, ',', '\0')) {
        LogPrintfWide("SRV-FEAT: %s\n", feature);
        serverFeatures.push_back(feature);
    }
    return true;
}

bool ProtocolClient::HasServerFeature(const wxString& word) const
{
    // The match is exact and case-sensitive.
    for (const wxString& feature : serverFeatures) {
        if (feature == word)
            return true;
    }
    return false;
}

bool ProtocolClient::Quit()
{
    // Only whether the exchange completed counts; the status code is not checked.
    return SendCommand("QUIT");
}

void ProtocolClient::StartProgress(uint64_t total)
{
    progressTotal = total;
    progressDone = 0;
    // -1 is no percentage, so the first update always reaches the display.
    progressLastPercent = -1;
}

void ProtocolClient::OnBytesReceived(size_t count)
{
    if (!progressActive || progressTotal == 0)
        return;
    // Counts accumulate in progressDone: with a total of 1000 and chunks of 250 bytes, the display
    // goes 25, 50, 75, 100.
    ShowPercentOf(progressDone + count);
}

void ProtocolClient::UpdateProgress(uint64_t done)
{
    if (!progressActive || progressTotal == 0)
        return;
    ShowPercentOf(done);
}

void ProtocolClient::ShowPercentOf(uint64_t done)
{
    progressDone = done;
    // 333 bytes of 1000 give 333 * 100 / 1000 = 33, rounded down.
    const auto percent = static_cast<int32_t>(progressDone * kPercent / progressTotal);
    // An unchanged percentage is not sent again, so the task sees at most 101 distinct values.
    if (percent == progressLastPercent)
        return;
    progressLastPercent = percent;
    SetProgress(percent);
}

void ProtocolClient::SetDetail(const wxString& text)
{
    // Without a run there is no task, and the report is dropped.
    if (task != nullptr)
        task->SetDetail(text);
}

void ProtocolClient::SetProgress(int percent)
{
    if (task != nullptr)
        task->SetProgress(percent);
}

wxString ProtocolClient::AskChallenge(const wxString& challenge)
{
    // Outside a run the answer is empty, the same as a dismissed prompt, so ChallengeResponse
    // aborts.
    return task != nullptr ? task->AskChallengeResponse(challenge) : wxString();
}
