// SPDX-License-Identifier: MIT
// The byte channel under every server connection: one non-blocking TCP socket, an input
// buffer, output the socket has not taken yet, and the first error that explains a failure.
// Both buffers may hold secrets (credentials on their way out, a ticket on its way in): they
// wipe every byte they give back, when they grow and when the channel goes.
// Every wait polls once a second so that the task can cancel at any time. Runs on the task's
// worker thread only.
#pragma once

#include "base/SecureBuffer.h"
#include "net/AddressEntry.h"
#include "net/ErrorClass.h"

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>

class RunContext;
class wxOutputStream;

class ByteChannel {
public:
    enum Flags : uint32_t {
        IO_OPEN = 0x1,
        IO_CONNECTED = 0x2,
        IO_WANT_WRITE = 0x4,
        IO_WANT_READ = 0x8,
    };

    static constexpr size_t kChunkBytes = 65536;       // at most one ReadToStream write
    static constexpr int kPollSeconds = 1;              // every wait, and between connect attempts
    static constexpr size_t kMinReadBytes = 4096;       // FillInput reads at least this much
    static constexpr size_t kBufferHeadroom = 1024;
    static constexpr unsigned kMaxParallelAttempts = 64;
    // No line a peer sends legitimately comes near this (the longest, a Kerberos answer, is far
    // shorter); a longer one ends the connection instead of growing the buffer without bound.
    static constexpr size_t kMaxLineBytes = 65536;

    ByteChannel(RunContext* task, const wxString& name);
    virtual ~ByteChannel();
    ByteChannel(const ByteChannel&) = delete;
    ByteChannel& operator=(const ByteChannel&) = delete;

    // Records a failure (see ReportFirstError for the keep-first form), logs it, reports it to
    // the task unless quiet or cancelled (a cancelled run ends without an error), and closes
    // the channel.
    void SetError(int errorClass, const wxString& message, bool keepFirst);

    [[nodiscard]] bool FillInput(size_t wanted);
    [[nodiscard]] bool Consume(SecureBuffer& buffer, void* destination, size_t count);
    [[nodiscard]] bool WaitForRead();
    [[nodiscard]] bool WaitForWrite();
    [[nodiscard]] bool Write(const void* data, size_t length);
    [[nodiscard]] bool WriteString(const wxString& text);
    [[nodiscard]] bool WriteBuffer(const wxMemoryBuffer& buffer);
    [[nodiscard]] bool Flush();
    // The next line, decoded from UTF-8, or from ISO-8859-1 when it is not valid UTF-8; empty
    // both for an empty line and on failure (a failure clears IO_OPEN). A line longer than
    // kMaxLineBytes records `tooLongMessage` with `tooLongClass`.
    wxString ReadLine(bool keepLineEnd, int tooLongClass, const wxString& tooLongMessage);
    // The same, a line too long being an unexpected read error.
    wxString ReadLine(bool keepLineEnd);
    [[nodiscard]] bool ReadToStream(wxOutputStream& stream, uint64_t size);
    [[nodiscard]] bool Resolve(const wxString& host, unsigned port, AddressEntry* entries, unsigned capacity,
                               unsigned& count);
    [[nodiscard]] bool QuickConnect(const wxString& description, const AddressEntry* entries, unsigned count);
    wxString GetHardwareAddress();

    uint32_t Flags() const { return flags; }
    // Marks the plain socket usable for writes (the proxy exchange), or no longer.
    void SetOpenFlag(bool open) { flags = open ? (flags | IO_OPEN) : (flags & ~IO_OPEN); }
    const wxString& LastError() const { return lastError; }
    const wxString& Name() const { return name; }
    int Socket() const { return socket; }
    bool IsQuiet() const { return quiet; }
    void SetQuiet(bool value) { quiet = value; }
    size_t InputLength() const { return input.Length(); }
    size_t PendingLength() const { return pending.Length(); }
    bool IsCancelled() const;

protected:
    virtual wxString GetErrorDetail() const { return wxString(); }
    // > 0: bytes moved; 0: would block or interrupted; -1: failed, error recorded.
    virtual long Send(const void* data, size_t length);
    virtual long Receive(void* buffer, size_t length);
    // Receive that takes no byte beyond the end of the first line waiting on the socket, so
    // that what follows a plain-text reply stays there for whoever reads next.
    long ReceiveUpToLineEnd(void* buffer, size_t length);
    virtual bool HasPendingInput() { return false; }
    virtual void Close() = 0;
    virtual void OnBytesReceived(size_t) {}

    // SetError with error class 1, only when no error is recorded yet.
    void ReportFirstError(const wxString& message);
    // Closes the socket, if any, and clears every flag.
    void CloseSocket();

    int socket = -1;
    uint32_t flags = 0;
    wxString name;
    wxString lastError;
    RunContext* task;
    SecureBuffer input;
    SecureBuffer pending;
    bool quiet = false;

private:
    bool WaitFor(bool forWrite, const wxString& failureTemplate);
    // Waits for bytes beyond those already buffered: the library's own, or the socket's.
    bool WaitForMoreInput();
    long ReceiveWith(void* buffer, size_t length, int receiveFlags);
    // Receive with the checks and the error report of every read: false when cancelled, not
    // connected or failed; `received` is 0 when the socket has nothing for now.
    bool ReceiveInto(void* destination, size_t length, long& received);
    bool FillChunk(unsigned char* destination, size_t wanted, size_t& filled);
    bool SendAll(const unsigned char* data, size_t length, size_t& sent);
    wxString FillTemplate(const wxString& message, int errorCode) const;
};

// The system's text for an error code, as messages show it: first letter in lower case, no
// trailing line break.
wxString SystemErrorText(int errorCode);
