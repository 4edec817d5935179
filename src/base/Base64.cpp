// SPDX-License-Identifier: MIT
#include "base/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Index i of this string is the six-bit value i; the encoder reads it directly and BuildTable
// inverts it for decoding.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kMinDecodeCapacity = 1024;

// Negative values that can never collide with the alphabet values 0..63 in kTable.
enum class CharClass : signed char { Space = -2, Pad = -3, Other = -4 };

// Value 0..63 for alphabet characters, otherwise a CharClass.
constexpr std::array<signed char, 256> BuildTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = static_cast<signed char>(CharClass::Other);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    // NUL counts as white space too, so a zero byte inside a length-bounded input is skipped in
    // the two skipping modes and is an error in strict mode.
    for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '})
        table[c] = static_cast<signed char>(CharClass::Space);
    table[static_cast<unsigned char>('=')] = static_cast<signed char>(CharClass::Pad);
    return table;
}
constexpr std::array<signed char, 256> kTable = BuildTable();

// Collects four-character groups and turns them into bytes.
class Decoder {
public:
    Decoder(unsigned char* output, size_t outputSize) : out(output), outSize(outputSize) {}

    // Feeds one alphabet value or a padding character; false on a decode error.
    bool Take(signed char value)
    {
        // Padding never fills a slot in the group; it is handled by TakePad, which may emit the
        // group early.
        if (value == static_cast<signed char>(CharClass::Pad))
            return TakePad();
        // Once a group has been closed by padding, or while a first "=" waits for its partner, any
        // alphabet character fails.
        if (padded || pads > 0)
            return false;  // alphabet character after padding
        group[filled++] = static_cast<unsigned char>(value);
        // A full group of four values always yields three bytes.
        if (filled == 4)
            return Emit(3);
        return true;
    }

    // A final incomplete group is an error.
    bool Finish() const { return filled == 0 && pads == 0; }
    bool Overflowed() const { return overflow; }
    size_t Count() const { return count; }

private:
    // Two legal endings: three characters then "=" give two bytes; two characters then "==" give
    // one byte. The first "=" after two characters only counts and emits nothing. A lone "=" there
    // leaves pads at 1, so Finish fails. Any other "=", such as one after a padded group, is an
    // error.
    bool TakePad()
    {
        // "=" may stand only at position 3 of a group, or at 2 when position 3 is "=" too.
        if (filled == 3 && pads == 0) {
            padded = true;
            return Emit(2);
        }
        if (filled == 2 && pads == 0) {
            ++pads;
            return true;
        }
        if (filled == 2 && pads == 1) {
            pads = 0;
            padded = true;
            return Emit(1);
        }
        return false;
    }

    bool Emit(size_t bytes)
    {
        // Zeroes the slots padding left unused, so no value from an earlier group reaches the last
        // decoded bytes.
        for (size_t i = filled; i < 4; ++i)
            group[i] = 0;
        const unsigned char decoded[3] = {
            static_cast<unsigned char>(group[0] << 2 | group[1] >> 4),
            static_cast<unsigned char>(group[1] << 4 | group[2] >> 2),
            static_cast<unsigned char>(group[2] << 6 | group[3]),
        };
        filled = 0;
        // With a null output only count grows, which is how the counting call works.
        if (out != nullptr) {
            // Example: with outSize 4 and count 3, a full group needs 6 bytes, so decoding stops
            // with an error rather than writing a partial group.
            if (count + bytes > outSize) {
                overflow = true;
                return false;
            }
            memcpy(out + count, decoded, bytes);
        }
        count += bytes;
        return true;
    }

    unsigned char* out;
    size_t outSize;
    size_t count = 0;
    unsigned char group[4] = {};
    size_t filled = 0;
    int pads = 0;
    bool padded = false;
    bool overflow = false;
};

// Padding and alphabet values are never skipped in any mode.
bool Skips(signed char value, int mode)
{
    if (value == static_cast<signed char>(CharClass::Space))
        return mode == kBase64SkipSpace || mode == kBase64SkipInvalid;
    if (value == static_cast<signed char>(CharClass::Other))
        return mode == kBase64SkipInvalid;
    return false;
}

}  // namespace

int Base64Encode(char* out, size_t outSize, const void* in, size_t inLength)
{
    if (in == nullptr)
        return -1;
    // Every started three-byte block gives four characters; 4 bytes need (4 + 2) / 3 * 4 = 8.
    const size_t needed = (inLength + 2) / 3 * 4;
    // The count is returned as an int, so larger outputs are refused before anything is written.
    if (needed > static_cast<size_t>(INT32_MAX))
        return -1;
    if (out == nullptr)
        return static_cast<int>(needed);
    if (outSize < needed)
        return -1;
    const auto* bytes = static_cast<const unsigned char*>(in);
    char* o = out;
    size_t i = 0;
    for (; i + 3 <= inLength; i += 3) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        *o++ = kAlphabet[v >> 18 & 63];
        *o++ = kAlphabet[v >> 12 & 63];
        *o++ = kAlphabet[v >> 6 & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and one "=". With 5 bytes, the loop covers bytes 0..2 and this branch covers bytes 3 and 4.
    if (i < inLength) {
        const bool two = i + 1 < inLength;
        const unsigned v = bytes[i] << 16 | (two ? bytes[i + 1] << 8 : 0);
        *o++ = kAlphabet[v >> 18 & 63];
        *o++ = kAlphabet[v >> 12 & 63];
        *o++ = two ? kAlphabet[v >> 6 & 63] : '=';
        *o++ = '=';
    }
    return static_cast<int>(needed);
}

int Base64Decode(void* out, size_t outSize, const char* in, ptrdiff_t inLength, int mode, ptrdiff_t* errorPos)
{
    if (in == nullptr)
        return -1;
    const size_t length = inLength < 0 ? strlen(in) : static_cast<size_t>(inLength);
    Decoder decoder(static_cast<unsigned char*>(out), outSize);
    for (size_t i = 0; i < length; ++i) {
        const signed char value = kTable[static_cast<unsigned char>(in[i])];
        if (Skips(value, mode))
            continue;
        // Reaching this point with white space or another character means the mode did not allow
        // skipping it.
        const bool bad = value == static_cast<signed char>(CharClass::Space) ||
                         value == static_cast<signed char>(CharClass::Other);
        // An output overflow also stops here, and errorPos then names the character that completed
        // the group.
        if (bad || !decoder.Take(value)) {
            if (errorPos != nullptr)
                *errorPos = static_cast<ptrdiff_t>(i);
            return -1;
        }
    }
    if (!decoder.Finish()) {
        // An incomplete group, or a lone "=" waiting for its partner, is reported at the end of
        // the input.
        if (errorPos != nullptr)
            *errorPos = static_cast<ptrdiff_t>(length);
        return -1;
    }
    if (decoder.Count() > static_cast<size_t>(INT32_MAX))
        return -1;
    return static_cast<int>(decoder.Count());
}

DecodeBuffer::DecodeBuffer(size_t capacity)
    : bytes(std::make_shared<std::vector<unsigned char>>(capacity))
{
}

DecodeBuffer Base64DecodeToBuffer(const wxString& text, int mode)
{
    const wxScopedCharBuffer chars = text.mb_str(wxConvISO8859_1);
    const size_t n = chars.length();
    // For 4000 input characters the capacity is 3000 + 1024 = 4024 bytes, and four characters
    // never decode to more than three bytes.
    DecodeBuffer buffer(std::max(kMinDecodeCapacity, n * 3 / 4 + kMinDecodeCapacity));
    // A null converted buffer is decoded as empty input.
    const int decoded = Base64Decode(buffer.Data(), buffer.Capacity(), chars.data() ? chars.data() : "",
                                     static_cast<ptrdiff_t>(n), mode);
    // A failure (-1) and an empty result both leave the length at 0.
    buffer.SetLength(decoded > 0 ? static_cast<size_t>(decoded) : 0);
    return buffer;
}

wxString Base64EncodeToString(const void* bytes, size_t length)
{
    const int needed = Base64Encode(nullptr, 0, bytes, length);
    // A null input (-1) and an empty one (0) both give an empty string.
    if (needed <= 0)
        return wxString();
    std::vector<char> out(static_cast<size_t>(needed));
    Base64Encode(out.data(), out.size(), bytes, length);
    return wxString(out.data(), wxConvISO8859_1, out.size());
}
