// SPDX-License-Identifier: MIT
#include "protocol/MemorySink.h"

#include <algorithm>
#include <cstring>

// Room is counted beyond the bytes already held, so announcements add up; with 1 MiB held and 4
// GiB announced, the buffer is sized to 65 MiB, and it never shrinks.
void MemorySink::Reserve(size_t announced)
{
    const size_t wanted = buffer.GetDataLen() + std::min(announced, kMaxReserveBytes);
    if (wanted > buffer.GetBufSize())
        buffer.SetBufSize(wanted);
}

// Appends at the end of the held data and reports every byte as written; the buffer only grows
// here.
size_t MemorySink::OnSysWrite(const void* data, size_t length)
{
    const size_t used = buffer.GetDataLen();
    const size_t needed = used + length;
    // Doubling keeps the copying linear when more arrives than was reserved.
    if (needed > buffer.GetBufSize())
        buffer.SetBufSize(std::max(needed, buffer.GetBufSize() * 2));
    // The copy lands after the held data and inside the buffer size checked just above.
    memcpy(static_cast<char*>(buffer.GetData()) + used, data, length);
    buffer.SetDataLen(needed);
    return length;
}
