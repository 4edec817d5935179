// SPDX-License-Identifier: MIT
#include "engines/IpcFrame.h"

#include <algorithm>

namespace {

constexpr size_t kLengthBytes = 4;

// Writes the low 32 bits of `length` as four bytes, most significant first, so 300 becomes 00 00
// 01 2C. Callers pass only sizes already checked against the limits.
void AppendLength(std::string& out, size_t length)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((length >> shift) & 0xFF);
}

// Undoes AppendLength for the four collected header bytes: 00 00 01 2C reads back as 300.
uint32_t ReadLength(const std::string& bytes)
{
    uint32_t value = 0;
    for (const char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

}  // namespace

std::optional<std::string> EncodeIpcRequest(std::string_view topic, std::string_view payload)
{
    // Checked before anything is built, so a topic of 65 bytes or an oversized payload yields no
    // bytes at all.
    if (topic.size() > kMaxTopicBytes || payload.size() > kMaxPayloadBytes)
        return std::nullopt;
    std::string out(kIpcMagic);
    AppendLength(out, topic.size());
    out += topic;
    AppendLength(out, payload.size());
    out += payload;
    return out;
}

bool IpcRequestReader::Collect(std::string_view& bytes, std::string& into, size_t wanted)
{
    // Takes only what the current part still lacks, so the next part's bytes stay in `bytes` for
    // the following loop pass. With `wanted` 4, 1 byte held and 10 offered, 3 are taken and 7 are
    // left.
    const size_t taken = std::min(bytes.size(), wanted - into.size());
    into.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    return into.size() == wanted;
}

IpcRequestReader::Status IpcRequestReader::Feed(std::string_view bytes)
{
    // A part of no bytes completes without any input, so the loop runs once more at the end.
    while (status == Status::kNeedMore) {
        // The magic and both lengths are collected in the same `header` buffer. Only their sizes
        // differ: 4 bytes of magic, 4 of length.
        const bool magicOrLength = part == Part::kMagic || part == Part::kTopicLength || part == Part::kPayloadLength;
        if (magicOrLength) {
            if (!Collect(bytes, header, part == Part::kMagic ? kIpcMagic.size() : kLengthBytes))
                break;
            TakeHeader();
        } else if (part == Part::kTopic) {
            if (!Collect(bytes, topic, length))
                break;
            // The payload length that follows reuses `length`, which the topic no longer needs.
            part = Part::kPayloadLength;
        } else {
            if (!Collect(bytes, payload, length))
                break;
            status = Status::kComplete;
        }
    }
    return status;
}

void IpcRequestReader::TakeHeader()
{
    // `header` is cleared after the move because a moved-from string's content is unspecified. The
    // next header part must start empty.
    const std::string taken = std::move(header);
    header.clear();
    if (part == Part::kMagic) {
        if (taken != kIpcMagic)
            return Refuse("the request does not start with " + std::string(kIpcMagic));
        part = Part::kTopicLength;
        return;
    }
    length = ReadLength(taken);
    const bool isTopic = part == Part::kTopicLength;
    const size_t limit = isTopic ? kMaxTopicBytes : kMaxPayloadBytes;
    // Each part has its own limit. A topic announced at 65 bytes is refused here, while a payload
    // of 65 bytes passes.
    if (length > limit)
        return Refuse(std::string(isTopic ? "topic" : "payload") + " of " + std::to_string(length) +
                      " bytes announced, at most " + std::to_string(limit) + " are accepted");
    part = isTopic ? Part::kTopic : Part::kPayload;
}

void IpcRequestReader::Refuse(std::string reason)
{
    status = Status::kRefused;
    refusal = std::move(reason);
}
