// SPDX-License-Identifier: MIT
#include "engines/NativeMessageFraming.h"

#include <cstdint>
#include <cstring>
#include <string>

NativeMessage ReadNativeMessage(std::istream& in)
{
    NativeMessage message;
    char header[sizeof(uint32_t)];
    in.read(header, sizeof header);
    // No byte at all before a header is a clean end between messages, the default kEnd; one to
    // three bytes is a cut header.
    if (in.gcount() == 0)
        return message;
    if (in.gcount() != sizeof header) {
        message.result = NativeRead::kTruncated;
        return message;
    }
    uint32_t length = 0;
    // memcpy takes the bytes in host byte order, as the framing wants, without an unaligned read
    // through the char array.
    std::memcpy(&length, header, sizeof length);
    message.length = length;
    // Checked before the body string is allocated, so a length near 4 GiB costs no memory.
    if (length > kMaxNativeMessageBytes) {
        message.result = NativeRead::kTooLong;
        return message;
    }
    std::string body(length, '\0');
    in.read(body.data(), length);
    if (static_cast<size_t>(in.gcount()) != length) {
        message.result = NativeRead::kTruncated;
        return message;
    }
    // The parser checks the UTF-8 of every string and refuses trailing bytes.
    message.value = nlohmann::json::parse(body, nullptr, false);
    message.result = message.value.is_discarded() ? NativeRead::kNotJson : NativeRead::kMessage;
    return message;
}

bool WriteNativeMessage(std::ostream& out, const nlohmann::json& message)
{
    // Compact output with no indent; invalid UTF-8 in a string is replaced by U+FFFD instead of
    // throwing.
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Checked before any byte is written, so a refused answer leaves the stream as it was.
    if (body.size() > kMaxNativeAnswerBytes)
        return false;
    const auto length = static_cast<uint32_t>(body.size());
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    out.write(header, sizeof header);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Flushed at once: the browser reads the whole frame before it acts on it.
    out.flush();
    return static_cast<bool>(out);
}
