// SPDX-License-Identifier: MIT
#include "net/ByteChannel.h"

#include "base/Log.h"
#include "base/SecureBuffer.h"
#include "net/NameResolution.h"
#include "net/RunContext.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

bool WouldBlock(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN;
}

// Zeroes `count` bytes at the front of `buffer` after copying them out, and moves the rest
// to the front: consumed bytes never stay in memory.
void TakeFront(SecureBuffer& buffer, void* destination, size_t count)
{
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

ByteChannel::~ByteChannel()
{
    if (socket >= 0)
        ::close(socket);
}

bool ByteChannel::IsCancelled() const
{
    return task != nullptr && task->IsCancelled();
}

wxString ByteChannel::FillTemplate(const wxString& message, int errorCode) const
{
    wxString text = message;
    text.Replace("$N$", name);
    if (text.Find("$E$") != wxNOT_FOUND)
        text.Replace("$E$", SystemErrorText(errorCode));
    return text + GetErrorDetail();
}

void ByteChannel::SetError(int errorClass, const wxString& message, bool keepFirst)
{
    const int errorCode = errno;
    if (!lastError.empty() && keepFirst)
        return;
    lastError = FillTemplate(message, errorCode);
    LogPrintfWide("IOError: %s [%d]\n", lastError, errorClass);
    if (!quiet && task != nullptr && !task->IsCancelled()) {
        task->SetErrorKind(errorClass);
        task->SetErrorMessage(lastError);
    }
    Close();
    flags = 0;
}

void ByteChannel::ReportFirstError(const wxString& message)
{
    SetError(kErrorLocal, message, true);
}

void ByteChannel::CloseSocket()
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    flags = 0;
}

long ByteChannel::Send(const void* data, size_t length)
{
    const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
    if (sent > 0)
        return static_cast<long>(sent);
    if (sent == 0) {
        SetError(kErrorLocal, wxString::Format(_("The task $N$ has been closed (%s)"), "send"), false);
        return -1;
    }
    if (WouldBlock(errno) || errno == EINTR)
        return 0;
    SetError(kErrorLocal, _("Write error on $N$: $E$"), false);
    return -1;
}

long ByteChannel::Receive(void* buffer, size_t length)
{
    return ReceiveWith(buffer, length, 0);
}

long ByteChannel::ReceiveUpToLineEnd(void* buffer, size_t length)
{
    const long peeked = ReceiveWith(buffer, length, MSG_PEEK);
    if (peeked <= 0)
        return peeked;
    const void* lineEnd = memchr(buffer, '\n', static_cast<size_t>(peeked));
    const size_t take = lineEnd != nullptr
                            ? static_cast<size_t>(static_cast<const unsigned char*>(lineEnd) -
                                                  static_cast<const unsigned char*>(buffer)) + 1
                            : static_cast<size_t>(peeked);
    // The bytes are already in the socket's buffer: this takes exactly them.
    return ReceiveWith(buffer, take, 0);
}

long ByteChannel::ReceiveWith(void* buffer, size_t length, int receiveFlags)
{
    const ssize_t received = ::recv(socket, buffer, length, receiveFlags);
    if (received > 0)
        return static_cast<long>(received);
    if (received == 0) {
        SetError(kErrorLocal, wxString::Format(_("The task $N$ has been closed (%s)"), "recv"), false);
        return -1;
    }
    if (WouldBlock(errno)) {
        flags |= IO_WANT_READ;
        return 0;
    }
    if (errno == EINTR)
        return 0;
    SetError(kErrorLocal, _("Read error on $N$: $E$"), false);
    return -1;
}

bool ByteChannel::FillInput(size_t wanted)
{
    wanted = std::max(wanted, kMinReadBytes);
    const size_t length = input.Length();
    // One byte more for the terminating zero the buffer keeps after its bytes.
    if (input.Capacity() - length - 1 < wanted)
        input.Reserve(length + wanted + kBufferHeadroom);
    long received = 0;
    if (!ReceiveInto(input.Data() + length, wanted, received))
        return false;
    input.SetLength(length + static_cast<size_t>(received));
    return true;
}

bool ByteChannel::ReceiveInto(void* destination, size_t length, long& received)
{
    received = 0;
    if (IsCancelled())
        return false;
    if (socket < 0) {
        ReportFirstError(_("$N$ is not connected"));
        return false;
    }
    received = Receive(destination, length);
    if (received < 0) {
        received = 0;
        ReportFirstError(_("Unexpected read error on $N$"));
        return false;
    }
    return true;
}

bool ByteChannel::Consume(SecureBuffer& buffer, void* destination, size_t count)
{
    if (count > buffer.Length()) {
        SetError(kErrorLocal, _("Invalid access to internal buffer for $N$"), false);
        return false;
    }
    if (count > 0)
        TakeFront(buffer, destination, count);
    return true;
}

bool ByteChannel::WaitFor(bool forWrite, const wxString& failureTemplate)
{
    if (socket < 0) {
        ReportFirstError(_("$N$ is not connected"));
        return false;
    }
    constexpr int kPollMilliseconds = kPollSeconds * 1000;
    for (;;) {
        pollfd watched{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int result = poll(&watched, 1, kPollMilliseconds);
        const int waitError = result < 0 ? errno : 0;
        if (result > 0)
            return true;
        if (result == 0) {
            if (IsCancelled())
                return false;
            continue;
        }
        if (waitError == EINTR)
            continue;
        errno = waitError;
        SetError(kErrorLocal, failureTemplate, false);
        return false;
    }
}

bool ByteChannel::WaitForRead()
{
    if (socket >= 0 && (HasPendingInput() || input.Length() > 0))
        return true;
    return WaitFor(false, _("Error while waiting for data on $N$: $E$"));
}

bool ByteChannel::WaitForMoreInput()
{
    if (socket >= 0 && HasPendingInput())
        return true;
    return WaitFor(false, _("Error while waiting for data on $N$: $E$"));
}

bool ByteChannel::WaitForWrite()
{
    return WaitFor(true, _("Error while waiting to write data on $N$: $E$"));
}

bool ByteChannel::SendAll(const unsigned char* data, size_t length, size_t& sent)
{
    sent = 0;
    while (sent < length) {
        const long result = Send(data + sent, length - sent);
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
    if ((flags & IO_OPEN) == 0)
        return false;
    size_t sent = 0;
    if (pending.Length() > 0) {
        if (!SendAll(pending.Data(), pending.Length(), sent))
            return false;
        if (!Consume(pending, nullptr, sent))
            return false;
    }
    size_t taken = 0;
    if (pending.Length() == 0 && length > 0) {
        if (!SendAll(static_cast<const unsigned char*>(data), length, taken))
            return false;
    }
    if (taken < length)
        pending.Append(static_cast<const unsigned char*>(data) + taken, length - taken);
    if (pending.Length() > 0)
        flags |= IO_WANT_WRITE;
    else
        flags &= ~IO_WANT_WRITE;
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
        if (!WaitForWrite() || !Write(nullptr, 0))
            return false;
    }
    return true;
}

namespace {

wxString DecodeLine(const unsigned char* data, size_t length)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const wxString utf8 = wxString::FromUTF8(text, length);
    if (!utf8.empty() || length == 0)
        return utf8;
    return wxString(text, wxConvISO8859_1, length);
}

}  // namespace

wxString ByteChannel::ReadLine(bool keepLineEnd, int tooLongClass, const wxString& tooLongMessage)
{
    size_t searched = 0;
    for (;;) {
        const unsigned char* data = input.Data();
        const size_t length = input.Length();
        const void* found = length > searched ? memchr(data + searched, '\n', length - searched) : nullptr;
        if (found != nullptr) {
            const size_t feed = static_cast<size_t>(static_cast<const unsigned char*>(found) - data);
            size_t end = feed + 1;
            if (!keepLineEnd)
                end = (feed > 0 && data[feed - 1] == '\r') ? feed - 1 : feed;
            const wxString line = DecodeLine(data, end);
            if (!Consume(input, nullptr, feed + 1))
                return wxString();
            return line;
        }
        if (length > kMaxLineBytes) {
            LogPrintf("line of more than %zu bytes\n", kMaxLineBytes);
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
    return ReadLine(keepLineEnd, kErrorLocal, _("Unexpected read error on $N$"));
}

namespace {

// The chunk buffer of a transfer; nothing of the transfer stays behind in it.
struct ChunkBuffer {
    unsigned char bytes[ByteChannel::kChunkBytes];
    ~ChunkBuffer() { SecureWipe(bytes, sizeof bytes); }
};

bool WriteAll(wxOutputStream& stream, const unsigned char* data, size_t length)
{
    size_t written = 0;
    while (written < length) {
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
    auto chunkBuffer = std::make_unique<ChunkBuffer>();
    uint64_t copied = 0;
    while (copied < size) {
        // A channel that is not open can deliver nothing: waiting for it would never end when
        // the socket still has bytes to read.
        if ((flags & IO_OPEN) == 0)
            return false;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - copied, kChunkBytes));
        size_t chunk = 0;
        const bool readable = FillChunk(chunkBuffer->bytes, wanted, chunk);
        // What arrived before a failure still goes to the stream.
        if (chunk > 0) {
            OnBytesReceived(chunk);
            if (!WriteAll(stream, chunkBuffer->bytes, chunk))
                return false;
            copied += chunk;
        }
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
    filled = std::min(wanted, input.Length());
    if (filled > 0 && !Consume(input, destination, filled))
        return false;
    while (filled < wanted) {
        long received = 0;
        if (!ReceiveInto(destination + filled, wanted - filled, received))
            return false;
        if (received == 0)
            break;
        filled += static_cast<size_t>(received);
    }
    return true;
}

bool ByteChannel::Resolve(const wxString& host, unsigned port, AddressEntry* entries, unsigned capacity,
                          unsigned& count)
{
    char reason[128] = "";
    if (ResolveHost(host.mb_str(), port, entries, capacity, count, reason, sizeof reason))
        return true;
    SetError(kErrorServer, wxString::Format(_("Unable to resolve %s: %s"), host, wxString(reason, wxConvLocal)),
             false);
    return false;
}

wxString ByteChannel::GetHardwareAddress()
{
    const wxString address = HardwareAddressFor(socket);
    LogPrintfWide("NetUtilsGetHwAddrFor(%d) = %s", socket, address);
    return address;
}
