// SPDX-License-Identifier: MIT
#include "protocol/CKwProto.h"

#include "app/Log.h"
#include "protocol/ChallengePrompt.h"
#include "protocol/MemorySink.h"
#include "protocol/ReplyLines.h"
#include "protocol/WorkerLink.h"

#include <wx/intl.h>
#include <wx/stream.h>

namespace {

// Progress is reported as a whole percentage, so done * 100 / total gives a value from 0 to 100
// while done stays within total.
constexpr uint32_t kPercent = 100;

}  // namespace

// The connection task comes from the worker. Each construction with a worker installs the prompt
// that hides the task's splash while a server challenge is answered.
CKwProto::CKwProto(CKwTaskThread& worker) : CKwSSL(ConnectionTaskOf(worker)), worker(&worker)
{
    InstallChallengePrompt();
}

CKwProto::CKwProto(IConnectionTask* task) : CKwSSL(task) {}

CKwProto::~CKwProto() = default;

wxString CKwProto::QuoteArg(const wxString& text)
{
    return QuoteProtocolArg(text);
}

// A reply may carry a data block from the server, announced by a line starting with ">" and its
// size. It may then ask for the caller's data with a line starting with "=". These are handled in
// that order before the status line is read. Any empty reply line ends the exchange with false.
// `code` and `statusText` are written only when the status line parses.
bool CKwProto::SendCommand(const wxString& text, uint32_t* code, wxString* statusText, wxOutputStream* sink,
                           const OutputData* outData, MemorySink* reserve)
{
    LogPrintfWide(">> %s\n", text);
    // Flushing makes the server see the whole command before this side blocks reading its reply.
    if (!WriteString(text + "\n") || !Flush())
        return false;
    wxString line = ReadReplyLine();
    if (line.empty())
        return false;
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
    if (!ParseStatusLine(line, status)) {
        SetError(kErrorProtocol, _("Invalid KW protocol usage (status/code)"), false);
        return false;
    }
    LogPrintfWide("st:%c code:%lu status:%s\n", status.status, static_cast<unsigned long>(status.code), status.text);
    if (code != nullptr)
        *code = status.code;
    if (statusText != nullptr)
        *statusText = status.text;
    return true;
}

wxString CKwProto::ReadReplyLine()
{
    const wxString line = ReadLine(false);
    LogPrintfWide("<< %s\n", line);
    return line;
}

// A null `sink` means the caller expects no data, so an announced block is a protocol error.
// `reserve` pre-sizes the memory buffer to the announced size. progressActive follows
// progressEnabled only for the duration of the read, so byte counts outside a data block never
// move the progress. It is cleared again even when the read fails.
bool CKwProto::ReceiveInputData(const wxString& sizeText, wxOutputStream* sink, MemorySink* reserve)
{
    if (sink == nullptr) {
        SetError(kErrorProtocol, _("Unexpected input data in reply"), false);
        return false;
    }
    uint32_t size = 0;
    if (!ParseInputDataSize(sizeText, size)) {
        SetError(kErrorProtocol, _("Invalid KW protocol usage (input data size)"), false);
        return false;
    }
    if (reserve != nullptr)
        reserve->Reserve(size);
    progressActive = progressEnabled;
    const bool received = ReadToStream(*sink, size);
    progressActive = false;
    if (!received)
        return false;
    // The block ends with an empty line, which is not logged.
    const wxString terminator = ReadLine(false);
    // An empty line is also what a closed connection yields, so the block counts as complete only
    // while the channel is still open.
    return terminator.empty() && (Flags() & IO_OPEN) != 0;
}

// The data goes as a size line, the raw bytes, then a newline, and is flushed. For three bytes: ">
// 3\n", the bytes, "\n".
bool CKwProto::SendOutputData(const OutputData* outData)
{
    if (outData == nullptr) {
        // Not a text for the user to read: it names a fault of the server.
        SetError(kErrorProtocol, "Outdata required without input", false);
        return false;
    }
    const wxString sizeLine = wxString::Format("> %u\n", static_cast<unsigned>(outData->size()));
    LogPrintfWide(">> %s", sizeLine);
    if (!WriteString(sizeLine))
        return false;
    LogPrintf(">> ... %zu bytes...\n", outData->size());
    return Write(outData->data(), outData->size()) && Write("\n", 1) && Flush();
}

// A cancelled task gets no error set here, so a cancellation is not turned into a protocol
// failure.
void CKwProto::ReportSendFailure(const wxString& word)
{
    if (!IsCancelled())
        SetError(kErrorProtocol, wxString::Format(_("Unexpected error when sending command %s"), word), true);
}

void CKwProto::ReportUnexpectedCode(const wxString& command, uint32_t code, const wxString& statusText)
{
    SetError(kErrorProtocol,
             wxString::Format(_("Unexpected reply code for command %s: %u: %s"), command, code, statusText), false);
}

// The buffer is emptied first, so a reply block replaces earlier content rather than extending it.
// Codes 200 and 205 accept whatever block arrived. 203 replaces the buffer with the status text
// converted to the local encoding. Any other code fails and is reported unless `quiet`.
bool CKwProto::Get(const wxString& name, wxMemoryBuffer& buffer, bool quiet)
{
    buffer.SetDataLen(0);
    MemorySink sink(buffer);
    uint32_t code = 0;
    wxString statusText;
    if (!SendCommand("GET " + name, &code, &statusText, &sink, nullptr, &sink)) {
        ReportSendFailure("GET");
        return false;
    }
    if (code == 200 || code == 205)
        return true;
    if (code == 203) {
        const wxScopedCharBuffer local = statusText.mb_str(wxConvLibc);
        buffer.SetDataLen(0);
        buffer.AppendData(local.data(), local.length());
        return true;
    }
    if (!quiet)
        ReportUnexpectedCode("GET " + name, code, statusText);
    return false;
}

// Only codes 205 and 208 succeed. The status text is then the file's digest, tagged by code: 205
// with text "ab12" gives "MD5:ab12", and 208 gives "SHA1:ab12".
bool CKwProto::GetToStream(const wxString& name, wxOutputStream& stream, wxString* digest)
{
    uint32_t code = 0;
    wxString statusText;
    if (!SendCommand("GET " + name, &code, &statusText, &stream)) {
        ReportSendFailure("GET");
        return false;
    }
    if (code != 205 && code != 208) {
        ReportUnexpectedCode("GET " + name, code, statusText);
        return false;
    }
    if (digest != nullptr)
        *digest = (code == 205 ? "MD5:" : "SHA1:") + statusText;
    return true;
}

// `value` is sent as given after one space, and only code 200 counts as success.
bool CKwProto::Set(const wxString& name, const wxString& value, bool report)
{
    uint32_t code = 0;
    wxString statusText;
    if (!SendCommand("SET " + name + " " + value, &code, &statusText)) {
        ReportSendFailure("SET");
        return false;
    }
    if (code == 200)
        return true;
    if (report)
        ReportUnexpectedCode("SET " + name, code, statusText);
    return false;
}

// The list is cleared first, so a failed FEAT leaves no features from an earlier session. A code
// other than 207 fails without setting an error. The status text is split on commas with no escape
// character, so "A,B" yields two features.
bool CKwProto::Feat(const wxString& features)
{
    serverFeatures.clear();
    uint32_t code = 0;
    wxString statusText;
    if (!SendCommand("FEAT " + features, &code, &statusText)) {
        ReportSendFailure("FEAT");
        return false;
    }
    if (code != 207)
        return false;
    for (const wxString& feature : wxSplit(statusText, ',', '\0')) {
        LogPrintfWide("SRV-FEAT: %s\n", feature);
        serverFeatures.push_back(feature);
    }
    return true;
}

// Matches whole entries exactly, with case, as received from FEAT.
bool CKwProto::HasServerFeature(const wxString& word) const
{
    for (const wxString& feature : serverFeatures) {
        if (feature == word)
            return true;
    }
    return false;
}

// Any status line that parses counts as success; the reply code is not checked.
bool CKwProto::Quit()
{
    return SendCommand("QUIT");
}

// progressLastPercent starts at -1, so the first computed percentage, even 0, is always reported.
void CKwProto::StartProgress(uint64_t total)
{
    progressTotal = total;
    progressDone = 0;
    progressLastPercent = -1;
}

// `count` is added to the bytes done so far, making progressDone a running total. The zero-total
// check keeps ShowPercentOf from dividing by zero.
void CKwProto::OnBytesReceived(size_t count)
{
    if (!progressActive || progressTotal == 0)
        return;
    ShowPercentOf(progressDone + count);
}

void CKwProto::UpdateProgress(uint64_t done)
{
    if (!progressActive || progressTotal == 0)
        return;
    ShowPercentOf(done);
}

// Only changes are reported. With a total of 2000, done 990 and 999 both give 49 and report once,
// and 1000 reports 50.
void CKwProto::ShowPercentOf(uint64_t done)
{
    progressDone = done;
    const auto percent = static_cast<int32_t>(progressDone * kPercent / progressTotal);
    if (percent == progressLastPercent)
        return;
    progressLastPercent = percent;
    ReportProgress(percent);
}

void CKwProto::SetDetail(const wxString& text)
{
    if (worker != nullptr)
        ReportWorkerDetail(*worker, text);
}

void CKwProto::ReportProgress(int percent)
{
    if (worker != nullptr)
        ReportWorkerProgress(*worker, percent);
}

// Without a worker there is no one to ask, and the answer is empty.
wxString CKwProto::AskChallenge(const wxString& challenge)
{
    if (worker == nullptr)
        return wxString();
    return AskWorkerChallenge(*worker, this, challenge);
}
