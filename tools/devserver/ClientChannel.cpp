// SPDX-License-Identifier: MIT
#include "ClientChannel.h"

#include "ServerLimits.h"

namespace devserver {

// Appends what one ReadSome call delivers, at most 16 KiB, to the buffered input. It is false once
// the channel is closed, the peer has closed (0), or the read failed or timed out (below 0). Input
// already buffered stays.
bool ClientChannel::Fill()
{
    if (!open_)
        return false;
    char buffer[16384];
    const long n = stream_.ReadSome(buffer, sizeof buffer);
    if (n <= 0)
        return false;
    input_.append(buffer, static_cast<size_t>(n));
    return true;
}

ClientChannel::ReadResult ClientChannel::ReadLine(std::string& line, size_t limit)
{
    size_t scanned = 0;
    for (;;) {
        const size_t lf = input_.find('\n', scanned);
        // The search resumes at `scanned`, so bytes already searched are not searched again after
        // each Fill. An LF at index limit+1 still counts, so a line of exactly `limit` characters
        // ending in CR LF passes: with limit 4, "ABCD\r\n" has its LF at 5.
        if (lf != std::string::npos && lf <= limit + 1) {
            line.assign(input_, 0, lf);
            input_.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // With limit 4, "ABCDE\n" has its LF at 5 and is taken, but the line without a CR is 5
            // long and is TooLong.
            if (line.size() > limit)
                return ReadResult::TooLong;
            return ReadResult::Line;
        }
        // More than limit+1 bytes with no LF among them can no longer yield a line within the
        // limit.
        if (input_.size() > limit + 1)
            return ReadResult::TooLong;
        scanned = input_.size();
        if (!Fill())
            return ReadResult::Closed;
    }
}

bool ClientChannel::ReadExact(size_t count, std::string& bytes)
{
    // Blocks until `count` bytes are buffered. On close or error it returns false and leaves the
    // partial input buffered.
    while (input_.size() < count)
        if (!Fill())
            return false;
    bytes.assign(input_, 0, count);
    input_.erase(0, count);
    return true;
}

bool ClientChannel::BeginReply(const ReplyFaults& faults)
{
    faults_ = faults;
    replyBytes_ = 0;
    // The stall is a pause before the first reply byte. If the sleep does not complete, the
    // channel is closed with close_notify and the reply is abandoned.
    if (faults_.stallMs > 0 && !stop_.Sleep(faults_.stallMs)) {
        Close(true);
        return false;
    }
    // The faults replace those of the previous reply and the byte count restarts at 0, so
    // close-after counts per reply.
    return open_;
}

bool ClientChannel::Write(std::string_view bytes)
{
    // In trickle mode each byte is written on its own, with a pause of trickleMs after every byte,
    // the last one included.
    if (faults_.trickleMs <= 0)
        return stream_.WriteAll(bytes.data(), bytes.size());
    for (const char c : bytes) {
        if (!stream_.WriteAll(&c, 1) || !stop_.Sleep(faults_.trickleMs))
            return false;
    }
    return true;
}

bool ClientChannel::Send(std::string_view bytes)
{
    if (!open_)
        return false;
    // With closeAfter 10, 6 bytes already sent and 8 to send, 4 are written and then the channel
    // closes. A sum that exactly reaches the limit also closes, right after the last byte.
    if (faults_.closeAfter && replyBytes_ + bytes.size() >= *faults_.closeAfter) {
        const size_t allowed = *faults_.closeAfter - replyBytes_;
        const bool written = Write(bytes.substr(0, allowed));
        replyBytes_ += allowed;
        Close(!faults_.abrupt);
        (void)written;
        return false;
    }
    replyBytes_ += bytes.size();
    if (!Write(bytes)) {
        // A failed write closes without close_notify.
        Close(false);
        return false;
    }
    return true;
}

bool ClientChannel::SendStatus(const std::string& line)
{
    // The LF is added to a raw status line too.
    return Send((faults_.rawStatus ? *faults_.rawStatus : line) + "\n");
}

void ClientChannel::Close(bool clean)
{
    // A second Close does nothing, so stream_.Close runs at most once.
    if (!open_)
        return;
    open_ = false;
    stream_.Close(clean);
}

}  // namespace devserver
