// SPDX-License-Identifier: MIT
// An output stream that appends to a caller's memory buffer. A reply announces its size before
// the bytes arrive; the buffer is reserved up to a bound for that size only, because the
// announcement comes from the server and may be anything up to 4 GiB, and then grows with what
// really arrives.
#pragma once

#include <wx/buffer.h>
#include <wx/stream.h>

#include <cstddef>

class MemorySink : public wxOutputStream {
public:
    // The most a size announcement alone makes the sink reserve.
    static constexpr size_t kMaxReserveBytes = 64 * 1024 * 1024;

    explicit MemorySink(wxMemoryBuffer& target) : buffer(target) {}

    // Makes room for `announced` more bytes, at most kMaxReserveBytes of them.
    void Reserve(size_t announced);

protected:
    size_t OnSysWrite(const void* data, size_t length) override;

private:
    wxMemoryBuffer& buffer;
};
