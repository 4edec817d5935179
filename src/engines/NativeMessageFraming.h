// SPDX-License-Identifier: MIT
// The framing between a browser and its native messaging host: each message is its length as a
// 32-bit number in the machine's own byte order, then that many bytes of UTF-8 JSON. Messages
// from the browser are small here (a URL and a tab), so the reader refuses a longer length as
// soon as it has read it, before it keeps any of what follows.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <ostream>

// What the browser sends holds one URL; no navigation needs more.
inline constexpr size_t kMaxNativeMessageBytes = 64 * 1024;
// What a host may send the browser at most, by the browsers' own rule.
inline constexpr size_t kMaxNativeAnswerBytes = 1024 * 1024;

enum class NativeRead {
    kMessage,    // `message` holds the JSON value
    kEnd,        // the stream ended between two messages: the browser is done
    kTruncated,  // the stream ended inside a message
    kTooLong,    // the length is over kMaxNativeMessageBytes; nothing of the body was read
    kNotJson,    // the body is not one JSON value in UTF-8
};

struct NativeMessage {
    NativeRead result = NativeRead::kEnd;
    nlohmann::json value;
    size_t length = 0;  // the announced length, for the refusal's message
};

NativeMessage ReadNativeMessage(std::istream& in);

// False when the answer would be over kMaxNativeAnswerBytes (nothing is written) or the
// stream fails.
bool WriteNativeMessage(std::ostream& out, const nlohmann::json& message);
