// SPDX-License-Identifier: MIT
// The bytes of the inter-process channel (docs/ipc.md). A connection carries one request, the
// magic "CVI1", the topic and the payload, each text after its length as a 32-bit big-endian
// number, and one answer byte back. Lengths over their limits are refused before anything is
// kept, so that a peer cannot make the receiver reserve what it announces.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kIpcMagic = "CVI1";
inline constexpr size_t kMaxTopicBytes = 64;
// No command needs more.
inline constexpr size_t kMaxPayloadBytes = 1024 * 1024;
inline constexpr char kIpcYes = '1';
inline constexpr char kIpcNo = '0';
// How long a whole exchange may take: the receiver drops a request not complete by then, the
// sender gives up on an answer that has not come.
inline constexpr std::chrono::milliseconds kIpcDeadline{2000};

// The request's bytes; nothing when the topic or the payload is over its limit.
std::optional<std::string> EncodeIpcRequest(std::string_view topic, std::string_view payload);

// Reads one request from the bytes as they arrive.
class IpcRequestReader {
public:
    enum class Status { kNeedMore, kComplete, kRefused };

    // Takes the next bytes. Once complete or refused, later bytes are ignored.
    Status Feed(std::string_view bytes);
    Status Current() const { return status; }

    const std::string& Topic() const { return topic; }
    const std::string& Payload() const { return payload; }
    // Why the request was refused, for the log.
    const std::string& Refusal() const { return refusal; }

private:
    enum class Part { kMagic, kTopicLength, kTopic, kPayloadLength, kPayload };

    // Moves up to `wanted` bytes from `bytes` to `into`; true once `into` holds `wanted`.
    static bool Collect(std::string_view& bytes, std::string& into, size_t wanted);
    void TakeHeader();
    void Refuse(std::string reason);

    Status status = Status::kNeedMore;
    Part part = Part::kMagic;
    std::string header;
    size_t length = 0;
    std::string topic;
    std::string payload;
    std::string refusal;
};
