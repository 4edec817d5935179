// SPDX-License-Identifier: MIT
// Base64 with the RFC 4648 alphabet, "=" padding and no line breaks.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <vector>

enum Base64Mode : int {
    kBase64Strict = 0,       // white space and other characters are errors
    kBase64SkipSpace = 1,    // white space (NUL, TAB, LF, FF, CR, space) is skipped
    kBase64SkipInvalid = 2,  // white space and other characters are skipped
};

// Returns the number of characters, or -1 for a null input or a too small output buffer.
// A null `out` only counts. No terminating zero is written.
int Base64Encode(char* out, size_t outSize, const void* in, size_t inLength);

// Returns the number of bytes, or -1 on a decode error or a too small output buffer; `errorPos`
// (optional) then receives the input position of the offending character. A null `out` only
// counts. `inLength` -1 reads up to the terminating zero.
int Base64Decode(void* out, size_t outSize, const char* in, ptrdiff_t inLength, int mode,
                 ptrdiff_t* errorPos = nullptr);

// Decoded bytes in a shared buffer; Length() 0 means the decode failed or produced nothing.
class DecodeBuffer {
public:
    explicit DecodeBuffer(size_t capacity);
    const unsigned char* Data() const { return bytes->data(); }
    unsigned char* Data() { return bytes->data(); }
    size_t Capacity() const { return bytes->size(); }
    size_t Length() const { return length; }
    void SetLength(size_t newLength) { length = newLength; }

private:
    std::shared_ptr<std::vector<unsigned char>> bytes;
    size_t length = 0;
};

// Capacity is at least 1024 and at least n * 3 / 4 + 1024 for n input characters.
DecodeBuffer Base64DecodeToBuffer(const wxString& text, int mode);

// Convenience for callers that hold text: the encoded form of `bytes`.
wxString Base64EncodeToString(const void* bytes, size_t length);
