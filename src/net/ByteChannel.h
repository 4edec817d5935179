// SPDX-License-Identifier: MIT
// The byte channel over a connection's transport stack: the input buffer, output the stack has
// not taken yet, line and block reading, and the first error that explains a failure.
// Both buffers may hold secrets (credentials on their way out, a ticket on its way in): they
// wipe every byte they give back, when they grow and when the channel goes.
// Every wait polls once a second so that the task can cancel at any time. Runs on the task's
// worker thread only.
#pragma once

#include "base/SecureBuffer.h"
#include "net/ErrorClass.h"
#include "net/Transport.h"

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class RunContext;
class wxOutputStream;

class ByteChannel : public TransportOwner {
public:
    static constexpr size_t kChunkBytes = 65536;       // at most one ReadToStream write
    static constexpr int kPollSeconds = 1;              // every wait, and between connect attempts
    static constexpr size_t kMinReadBytes = 4096;       // FillInput reads at least this much
    static constexpr size_t kBufferHeadroom = 1024;
    // No line a peer sends legitimately comes near this (the longest, a Kerberos answer, is far
    // shorter); a longer one ends the connection instead of growing the buffer without bound.
    static constexpr size_t kMaxLineBytes = 65536;

    ByteChannel(RunContext* task, const wxString& name);
    ~ByteChannel() override;
    ByteChannel(const ByteChannel&) = delete;
    ByteChannel& operator=(const ByteChannel&) = delete;

    // Puts `stack` under the channel, in place of any earlier one. `open`: ready for the
    // caller's bytes; a stack still being built (proxy exchange, handshake) is not.
    void Adopt(std::unique_ptr<Transport> stack, bool open);
    // Gives the stack back to be built upon; the channel has none afterwards.
    std::unique_ptr<Transport> Release();
    Transport* Stack() const { return transport.get(); }
    bool IsOpen() const { return open; }
    void SetOpen(bool value) { open = value && transport != nullptr; }
    // Closes the stack, keeping the recorded error.
    void Close();

    // Records a failure (see ReportFirstError for the keep-first form), logs it, reports it to
    // the task unless quiet or cancelled (a cancelled run ends without an error), and closes
    // the channel.
    void SetError(ErrorClass errorClass, const wxString& message, bool keepFirst);
    void Fail(ErrorClass errorClass, const wxString& message) override { SetError(errorClass, message, false); }
    // SetError with error class 1, only when no error is recorded yet.
    void ReportFirstError(const wxString& message);

    [[nodiscard]] bool FillInput(size_t wanted);
    [[nodiscard]] bool Consume(SecureBuffer& buffer, void* destination, size_t count);
    [[nodiscard]] bool WaitForRead();
    [[nodiscard]] bool WaitForWrite();
    [[nodiscard]] bool Write(const void* data, size_t length);
    [[nodiscard]] bool WriteString(const wxString& text);
    [[nodiscard]] bool WriteBuffer(const wxMemoryBuffer& buffer);
    [[nodiscard]] bool Flush();
    // The next line, decoded from UTF-8, or from ISO-8859-1 when it is not valid UTF-8; empty
    // both for an empty line and on failure (a failure closes the channel). A line longer than
    // kMaxLineBytes records `tooLongMessage` with `tooLongClass`.
    wxString ReadLine(bool keepLineEnd, ErrorClass tooLongClass, const wxString& tooLongMessage);
    // The same, a line too long being an unexpected read error.
    wxString ReadLine(bool keepLineEnd);
    [[nodiscard]] bool ReadToStream(wxOutputStream& stream, uint64_t size);
    // Called with the size of every chunk ReadToStream takes, before it goes to the stream.
    void OnChunkReceived(std::function<void(size_t)> observer) { chunkObserver = std::move(observer); }

    const wxString& LastError() const { return lastError; }
    const wxString& Name() const { return name; }
    // The socket at the bottom of the stack, -1 without one.
    int Socket() const { return transport != nullptr ? transport->Descriptor() : -1; }
    bool IsQuiet() const { return quiet; }
    void SetQuiet(bool value) { quiet = value; }
    size_t InputLength() const { return input.Length(); }
    size_t PendingLength() const { return pending.Length(); }
    bool IsCancelled() const override;
    RunContext* Task() const { return task; }

private:
    bool WaitFor(bool forWrite, const wxString& failureTemplate);
    // Waits for bytes beyond those already buffered: the stack's own, or the socket's.
    bool WaitForMoreInput();
    // Receive with the checks and the error report of every read: false when cancelled, not
    // connected or failed; `received` is 0 when the socket has nothing for now.
    bool ReceiveInto(void* destination, size_t length, long& received);
    bool FillChunk(unsigned char* destination, size_t wanted, size_t& filled);
    bool SendAll(const unsigned char* data, size_t length, size_t& sent);
    wxString FillTemplate(const wxString& message, int errorCode) const;
    bool HasStack() const { return transport != nullptr && transport->Descriptor() >= 0; }

    std::unique_ptr<Transport> transport;
    bool open = false;
    wxString name;
    wxString lastError;
    RunContext* task;
    SecureBuffer input;
    SecureBuffer pending;
    bool quiet = false;
    std::function<void(size_t)> chunkObserver;
};

// The system's text for an error code, as messages show it: first letter in lower case, no
// trailing line break.
wxString SystemErrorText(int errorCode);
