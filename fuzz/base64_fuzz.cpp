// SPDX-License-Identifier: MIT
// Base64Decode in every mode: never reads or writes outside its buffers, and what it decodes
// survives a round trip through Base64Encode.
#include "base/Base64.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<ptrdiff_t>(size - 1);
    const int counted = Base64Decode(nullptr, 0, text, length, mode);
    std::vector<unsigned char> out(size);
    const int decoded = Base64Decode(out.data(), out.size(), text, length, mode);
    if (counted != decoded)
        __builtin_trap();
    // A buffer one byte short must be refused, never overrun.
    if (decoded > 0) {
        if (Base64Decode(out.data(), static_cast<size_t>(decoded) - 1, text, length, mode) != -1)
            __builtin_trap();
    }
    if (decoded > 0) {
        std::vector<char> encoded(static_cast<size_t>(decoded) / 3 * 4 + 4);
        const int n = Base64Encode(encoded.data(), encoded.size(), out.data(), static_cast<size_t>(decoded));
        std::vector<unsigned char> again(static_cast<size_t>(decoded));
        if (Base64Decode(again.data(), again.size(), encoded.data(), n, kBase64Strict) != decoded ||
            memcmp(again.data(), out.data(), again.size()) != 0)
            __builtin_trap();
    }
    return 0;
}
