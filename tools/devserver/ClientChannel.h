// SPDX-License-Identifier: MIT
// The server's side of one client's byte stream: command lines in (bounded), replies out,
// with the faults of the current reply applied to every byte written.
#pragma once

#include "ByteStream.h"
#include "FaultPlan.h"
#include "StopFlag.h"

#include <string>

namespace devserver {

class ClientChannel {
public:
    ClientChannel(ByteStream& stream, const StopFlag& stop) : stream_(stream), stop_(stop) {}

    enum class ReadResult { Line, Closed, TooLong };
    // One line without its LF (and without a CR before it). A line longer than `limit` is
    // TooLong; the rest of it stays unread, so the caller must drop the client.
    ReadResult ReadLine(std::string& line, size_t limit);
    [[nodiscard]] bool ReadExact(size_t count, std::string& bytes);

    // Starts a reply: applies its stall and arms its other faults.
    [[nodiscard]] bool BeginReply(const ReplyFaults& faults);
    [[nodiscard]] bool Send(std::string_view bytes);
    // The final status line; the fault's raw line replaces it when one is armed.
    [[nodiscard]] bool SendStatus(const std::string& line);
    void Close(bool clean);
    bool Open() const { return open_; }
    const ReplyFaults& Faults() const { return faults_; }
    size_t ReplyBytes() const { return replyBytes_; }

private:
    [[nodiscard]] bool Fill();
    [[nodiscard]] bool Write(std::string_view bytes);

    ByteStream& stream_;
    const StopFlag& stop_;
    std::string input_;
    ReplyFaults faults_;
    size_t replyBytes_ = 0;
    bool open_ = true;
};

}  // namespace devserver
