// SPDX-License-Identifier: MIT
#include "net/ByteChannel.h"

#include "base/Log.h"
#include "base/SecureBuffer.h"
#include "net/RunContext.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Zeroes `count` bytes at the front of `buffer` after copying them out, and moves the rest
// to the front: consumed bytes never stay in memory.
void TakeFront(SecureBuffer& buffer, void* destination, size_t count)
{
    // Copies the bytes out, wipes them, shifts the rest forward, then wipes the tail the shift
    // left behind, so no byte is kept twice. Example: length 10, count 4: bytes 4..9 move to 0..5,
    // bytes 6..9 are zeroed, and the length becomes 6. `count` must not exceed the length; Consume
    // checks this before calling.
    unsigned char* data = buffer.Data();
    const size_t length = buffer.Length();
    if (destination != nullptr)
        memcpy(destination, data, count);
    memset(data, 0, count);
    memmove(data, data + count, length - count);
    memset(data + length - count, 0, count);
    buffer.SetLength(length - count);
}

}  // namespace

// Trailing line breaks are stripped and the first letter lowered, so the text reads well after the
// colon of a message such as "Error while waiting for data on $N$: $E$".
wxString SystemErrorText(int errorCode)
{
    wxString text = wxSysErrorMsgStr(static_cast<unsigned long>(errorCode));
    while (text.EndsWith("\n") || text.EndsWith("\r"))
        text.RemoveLast();
    if (!text.empty())
        text[0] = wxTolower(text[0]);
    return text;
}

ByteChannel::ByteChannel(RunContext* owner, const wxString& connectionName)
    : name(connectionName), task(owner), input(1024), pending(1024)
{
}

ByteChannel::~ByteChannel() = default;

void ByteChannel::Adopt(std::unique_ptr<Transport> stack, bool isOpen)
{
    transport = std::move(stack);
    // A null stack is never open, whatever `isOpen` says.
    open = isOpen && transport != nullptr;
}

std::unique_ptr<Transport> ByteChannel::Release()
{
    open = false;
    // Moving out of the member leaves `transport` null, so HasStack and Socket report no stack
    // afterwards.
    return std::move(transport);
}

void ByteChannel::Close()
{
    // The stack stays owned after closing; only Release or Adopt replaces it.
    if (transport != nullptr)
        transport->Close();
    open = false;
}

bool ByteChannel::IsCancelled() const
{
    // A channel without a task is never cancelled.
    return task != nullptr && task->IsCancelled();
}

wxString ByteChannel::FillTemplate(const wxString& message, int errorCode) const
{
    wxString text = message;
    // $N$ becomes the channel's name. $E$ becomes the system text for `errorCode`, looked up only
    // when the template asks for it. When there is a stack, its own detail is appended.
    text.Replace("$N$", name);
    if (text.Find("$E$") != wxNOT_FOUND)
        text.Replace("$E$", SystemErrorText(errorCode));
    return transport != nullptr ? text + transport->ErrorDetail() : text;
}

void ByteChannel::SetError(ErrorClass errorClass, const wxString& message, bool keepFirst)
{
    // errno is read before any other call can overwrite it; it is the code that $E$ shows.
    const int errorCode = errno;
    // With keepFirst, a later failure leaves the recorded one in place and returns without closing
    // the channel.
    if (!lastError.empty() && keepFirst)
        return;
    // Once the user has cancelled, whatever fails is the interrupted step, not the run's error:
    // the run says it was cancelled.
    if (IsCancelled()) {
        Close();
        return;
    }
    lastError = FillTemplate(message, errorCode);
    LogPrintfWide("IOError: %s [%d]\n", lastError, static_cast<int>(errorClass));
    // A quiet channel still records the error, logs it and closes; only the task is not told.
    if (!quiet && task != nullptr)
        task->ReportFailure(errorClass, lastError);
    Close();
}

void ByteChannel::ReportFirstError(const wxString& message)
{
    SetError(ErrorClass::Local, message, true);
}

bool ByteChannel::FillInput(size_t wanted)
{
    // Reads are never smaller than kMinReadBytes. Example: length 100, capacity 1024, wanted 4096:
    // 1024-100-1 = 923 is short, so Reserve is asked for 100+4096+1024 = 5220 bytes.
    wanted = std::max(wanted, kMinReadBytes);
    const size_t length = input.Length();
    // One byte more for the terminating zero the buffer keeps after its bytes.
    if (input.Capacity() - length - 1 < wanted)
        input.Reserve(length + wanted + kBufferHeadroom);
    long received = 0;
    // Bytes land straight after the buffered ones. Only what arrived is added to the length, and
    // that may be 0 when the socket has nothing for now.
    if (!ReceiveInto(input.Data() + length, wanted, received))
        return false;
    input.SetLength(length + static_cast<size_t>(received));
    return true;
}

bool ByteChannel::ReceiveInto(void* destination, size_t length, long& received)
{
    // `received` is zeroed first, so it is 0 on every false return.
    received = 0;
    if (IsCancelled())
        return false;
    // HasStack is false both without a stack and with one whose descriptor is negative.
    if (!HasStack()) {
        ReportFirstError(_("$N$ is not connected"));
        return false;
    }
    // A negative count is a read failure. A count of 0 means nothing for now, and the caller
    // decides whether to wait.
    received = transport->Receive(destination, length);
    if (received < 0) {
        received = 0;
        ReportFirstError(_("Unexpected read error on $N$"));
        return false;
    }
    return true;
}

bool ByteChannel::Consume(SecureBuffer& buffer, void* destination, size_t count)
{
    // Taking more than the buffer holds records an error and closes the channel instead of reading
    // past its end.
    if (count > buffer.Length()) {
        SetError(ErrorClass::Local, _("Invalid access to internal buffer for $N$"), false);
        return false;
    }
    if (count > 0)
        TakeFront(buffer, destination, count);
    return true;
}

bool ByteChannel::WaitFor(bool forWrite, const wxString& failureTemplate)
{
    if (!HasStack()) {
        ReportFirstError(_("$N$ is not connected"));
        return false;
    }
    // With kPollSeconds at 1, each wait lasts at most 1000 ms. A timeout only checks for
    // cancellation and waits again, so there is no overall deadline.
    constexpr int kPollMilliseconds = kPollSeconds * 1000;
    for (;;) {
        const int result = transport->Wait(forWrite, kPollMilliseconds);
        // The wait's errno is saved at once, before IsCancelled can change it. It is restored
        // before SetError so that $E$ shows it.
        const int waitError = result < 0 ? errno : 0;
        if (result > 0)
            return true;
        if (result == 0) {
            if (IsCancelled())
                return false;
            continue;
        }
        // An interrupted wait is retried rather than reported.
        if (waitError == EINTR)
            continue;
        errno = waitError;
        SetError(ErrorClass::Local, failureTemplate, false);
        return false;
    }
}

bool ByteChannel::WaitForRead()
{
    // Bytes already buffered by the channel or held inside the stack count as readable, without
    // waiting on the socket.
    if (HasStack() && (transport->HasPendingInput() || input.Length() > 0))
        return true;
    return WaitFor(false, _("Error while waiting for data on $N$: $E$"));
}

bool ByteChannel::WaitForMoreInput()
{
    // Unlike WaitForRead, this does not count the channel's own buffered bytes: ReadLine has
    // already searched them.
    if (HasStack() && transport->HasPendingInput())
        return true;
    return WaitFor(false, _("Error while waiting for data on $N$: $E$"));
}

bool ByteChannel::WaitForWrite()
{
    return WaitFor(true, _("Error while waiting to write data on $N$: $E$"));
}

bool ByteChannel::SendAll(const unsigned char* data, size_t length, size_t& sent)
{
    // Stops early and still returns true when the stack takes 0 bytes; `sent` then tells how far
    // it got. Only a negative result is a failure.
    sent = 0;
    while (sent < length) {
        const long result = transport->Send(data + sent, length - sent);
        if (result < 0) {
            ReportFirstError(_("Unexpected write error on $N$"));
            return false;
        }
        if (result == 0)
            break;
        sent += static_cast<size_t>(result);
    }
    return true;
}

bool ByteChannel::Write(const void* data, size_t length)
{
    // A closed channel refuses without recording an error.
    if (!open)
        return false;
    size_t sent = 0;
    // Older unsent bytes go first. New bytes are sent directly only once pending is empty, so the
    // order of bytes on the wire is kept.
    if (pending.Length() > 0) {
        if (!SendAll(pending.Data(), pending.Length(), sent))
            return false;
        if (!Consume(pending, nullptr, sent))
            return false;
    }
    size_t taken = 0;
    // Example: 10 bytes pending and the stack takes 4. Then 6 stay pending, nothing new is sent,
    // and all of `length` is appended after them.
    if (pending.Length() == 0 && length > 0) {
        if (!SendAll(static_cast<const unsigned char*>(data), length, taken))
            return false;
    }
    // Whatever the stack did not take waits in pending for the next Write or Flush. A true result
    // means the bytes were accepted, not that they were sent.
    if (taken < length)
        pending.Append(static_cast<const unsigned char*>(data) + taken, length - taken);
    return true;
}

bool ByteChannel::WriteString(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return Write(utf8.data(), utf8.length());
}

bool ByteChannel::WriteBuffer(const wxMemoryBuffer& buffer)
{
    return Write(buffer.GetData(), buffer.GetDataLen());
}

bool ByteChannel::Flush()
{
    while (pending.Length() > 0) {
        // Write(nullptr, 0) only retries the pending bytes, and each round first waits until the
        // socket is writable.
        if (!WaitForWrite() || !Write(nullptr, 0))
            return false;
    }
    return true;
}

namespace {

// wxString::FromUTF8 returns an empty string for invalid UTF-8. So an empty result from a
// non-empty line makes the bytes be read as ISO-8859-1, which maps every byte to a character.
wxString DecodeLine(const unsigned char* data, size_t length)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const wxString utf8 = wxString::FromUTF8(text, length);
    if (!utf8.empty() || length == 0)
        return utf8;
    return wxString(text, wxConvISO8859_1, length);
}

}  // namespace

wxString ByteChannel::ReadLine(bool keepLineEnd, ErrorClass tooLongClass, const wxString& tooLongMessage)
{
    // `searched` counts the bytes already scanned for '\n', so each round scans only what the last
    // read added.
    size_t searched = 0;
    for (;;) {
        const unsigned char* data = input.Data();
        const size_t length = input.Length();
        const void* found = length > searched ? memchr(data + searched, '\n', length - searched) : nullptr;
        if (found != nullptr) {
            // Example: with "OK\r\n" buffered, feed is 3. Keeping the line end gives end 4,
            // "OK\r\n"; otherwise the '\r' is dropped too, end is 2 and the line is "OK".
            const size_t feed = static_cast<size_t>(static_cast<const unsigned char*>(found) - data);
            size_t end = feed + 1;
            if (!keepLineEnd)
                end = (feed > 0 && data[feed - 1] == '\r') ? feed - 1 : feed;
            const wxString line = DecodeLine(data, end);
            // The line end is always consumed, whether or not the text keeps it, and the consumed
            // bytes are wiped.
            if (!Consume(input, nullptr, feed + 1))
                return wxString();
            return line;
        }
        // This is checked only when no '\n' was found, so a complete line already buffered is
        // returned whatever the buffer's size.
        if (length > kMaxLineBytes) {
            LogPrintf("line of more than %zu bytes\n", kMaxLineBytes);
            // errno is cleared so that a $E$ in `tooLongMessage` shows no error left over from an
            // earlier call.
            errno = 0;
            SetError(tooLongClass, tooLongMessage, false);
            return wxString();
        }
        searched = length;
        // What is buffered holds no line end: only new bytes can bring one.
        if (!WaitForMoreInput() || !FillInput(0))
            return wxString();
    }
}

wxString ByteChannel::ReadLine(bool keepLineEnd)
{
    return ReadLine(keepLineEnd, ErrorClass::Local, _("Unexpected read error on $N$"));
}

namespace {

// The chunk buffer of a transfer; nothing of the transfer stays behind in it.
struct ChunkBuffer {
    unsigned char bytes[ByteChannel::kChunkBytes];
    // Runs on every return from ReadToStream, including the early ones.
    ~ChunkBuffer() { SecureWipe(bytes, sizeof bytes); }
};

bool WriteAll(wxOutputStream& stream, const unsigned char* data, size_t length)
{
    size_t written = 0;
    while (written < length) {
        // A write of 0 bytes ends the copy as a failure, as a stream error does; a stream that
        // keeps taking nothing would otherwise loop forever.
        stream.Write(data + written, length - written);
        if (stream.LastWrite() == 0 || !stream.IsOk())
            return false;
        written += stream.LastWrite();
    }
    return true;
}

}  // namespace

// The socket is only waited for when it has nothing to give: a transfer that keeps up with the
// network goes from read to write without a poll.
bool ByteChannel::ReadToStream(wxOutputStream& stream, uint64_t size)
{
    // 65536 bytes, kept on the heap and wiped when the function returns.
    auto chunkBuffer = std::make_unique<ChunkBuffer>();
    uint64_t copied = 0;
    while (copied < size) {
        // A channel that is not open can deliver nothing: waiting for it would never end when
        // the socket still has bytes to read.
        if (!open)
            return false;
        // Example: a size of 100000 is copied as 65536 bytes, then 34464.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - copied, kChunkBytes));
        size_t chunk = 0;
        const bool readable = FillChunk(chunkBuffer->bytes, wanted, chunk);
        // What arrived before a failure still goes to the stream.
        if (chunk > 0) {
            // The observer sees each chunk's size before the stream write, even for a write that
            // then fails.
            if (chunkObserver)
                chunkObserver(chunk);
            if (!WriteAll(stream, chunkBuffer->bytes, chunk))
                return false;
            copied += chunk;
        }
        // A chunk of 0 means the socket had nothing for now. Only then does the loop wait, and a
        // failed or cancelled wait ends the copy.
        if (!readable || (chunk == 0 && !WaitForRead()))
            return false;
    }
    return true;
}

// Bytes already buffered come first; then the socket's, read straight into `destination` until
// `wanted` bytes are there or the socket has no more for now. On failure `filled` still counts
// the bytes taken before it.
bool ByteChannel::FillChunk(unsigned char* destination, size_t wanted, size_t& filled)
{
    // Buffered input is taken first and wiped as it is copied out.
    filled = std::min(wanted, input.Length());
    if (filled > 0 && !Consume(input, destination, filled))
        return false;
    while (filled < wanted) {
        long received = 0;
        if (!ReceiveInto(destination + filled, wanted - filled, received))
            return false;
        // 0 means no more for now; a short chunk is still returned as success.
        if (received == 0)
            break;
        filled += static_cast<size_t>(received);
    }
    return true;
}
