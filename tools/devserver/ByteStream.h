// SPDX-License-Identifier: MIT
// The connection under a client channel: blocking reads and writes of raw bytes.
#pragma once

#include <cstddef>

namespace devserver {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Bytes read (> 0), 0 when the peer closed, < 0 on an error or time-out.
    virtual long ReadSome(char* buffer, size_t size) = 0;
    [[nodiscard]] virtual bool WriteAll(const char* data, size_t size) = 0;
    // `clean` sends the TLS close_notify first; otherwise the socket just goes away.
    virtual void Close(bool clean) = 0;
};

}  // namespace devserver
