// SPDX-License-Identifier: MIT
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One decode check. errorPos defaults to -1 so that cases which succeed, or whose error position
// is not checked, can leave it out.
struct DecodeCase {
    const char* input;
    int mode;
    int expected;            // byte count or -1
    const char* bytes;       // expected bytes when expected >= 0
    ptrdiff_t errorPos = -1; // expected error position when expected == -1 (-1: not checked)
};

std::string Decode(const char* input, int mode, int& result, ptrdiff_t& errorPos)
{
    // 64 bytes exceeds every decoded case here. errorPos is reset so that a stale position is
    // never compared.
    char out[64] = {};
    errorPos = -1;
    // Length -1 makes Base64Decode read up to the terminating NUL.
    result = Base64Decode(out, sizeof out, input, -1, mode, &errorPos);
    // Zero and failure both give an empty string, and result tells them apart.
    return result > 0 ? std::string(out, static_cast<size_t>(result)) : std::string();
}

TEST(Base64, EncodesWithPadding)
{
    const struct {
        std::string in;
        const char* out;
    } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
                 {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) {
        char out[16] = {};
        const int n = Base64Encode(out, sizeof out, c.in.data(), c.in.size());
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.out) << "input size " << c.in.size();
        // A null buffer of size 0 only counts, and must give the same length as the real encoding.
        EXPECT_EQ(Base64Encode(nullptr, 0, c.in.data(), c.in.size()), n) << "counting only";
    }
}

TEST(Base64, EncodeRefusesNullInputAndShortBuffer)
{
    char out[3];
    // Null input is refused even at length 0. "abc" needs 4 characters, which do not fit in 3.
    EXPECT_EQ(Base64Encode(out, sizeof out, nullptr, 0), -1);
    EXPECT_EQ(Base64Encode(out, sizeof out, "abc", 3), -1);
}

TEST(Base64, DecodeModes)
{
    // Error positions are offsets into the input: strict mode stops at the newline at offset 2.
    // Data after padding is reported at its start, offset 4, even in SkipInvalid mode.
    const DecodeCase cases[] = {
        {"YWJj", kBase64Strict, 3, "abc"},
        {"YQ==", kBase64Strict, 1, "a"},
        {"YWI=", kBase64Strict, 2, "ab"},
        {"", kBase64Strict, 0, ""},
        {"YW\nJj", kBase64Strict, -1, nullptr, 2},
        {"YW\nJj", kBase64SkipSpace, 3, "abc"},
        {" Y W\tJ j\r\n", kBase64SkipSpace, 3, "abc"},
        {"YW*Jj", kBase64SkipSpace, -1, nullptr, 2},
        {"YW*Jj", kBase64SkipInvalid, 3, "abc"},
        {"Y-W_J.j", kBase64SkipInvalid, 3, "abc"},
        {"YQ==\n", kBase64SkipSpace, 1, "a"},
        // Padding in the wrong place, data after padding, incomplete final group.
        {"Y===", kBase64Strict, -1, nullptr, 1},
        {"=YWJ", kBase64Strict, -1, nullptr, 0},
        {"YQ=a", kBase64Strict, -1, nullptr, 3},
        {"YQ==YWJj", kBase64Strict, -1, nullptr, 4},
        {"YQ==YWJj", kBase64SkipInvalid, -1, nullptr, 4},
        {"YWI=YQ==", kBase64Strict, -1, nullptr, 4},
        {"YWJ", kBase64Strict, -1, nullptr, 3},
        {"YQ=", kBase64Strict, -1, nullptr, 3},
        {"YWJj=", kBase64Strict, -1, nullptr, 4},
    };
    for (const DecodeCase& c : cases) {
        int result = 0;
        ptrdiff_t errorPos = -1;
        const std::string bytes = Decode(c.input, c.mode, result, errorPos);
        EXPECT_EQ(result, c.expected) << "input \"" << c.input << "\" mode " << c.mode;
        if (c.expected >= 0) {
            EXPECT_EQ(bytes, c.bytes) << "input \"" << c.input << "\"";
        } else if (c.errorPos >= 0) {
            EXPECT_EQ(errorPos, c.errorPos) << "input \"" << c.input << "\"";
        }
    }
}

TEST(Base64, DecodeCountsWithoutBufferAndRefusesShortBuffer)
{
    // "YWJjZA==" decodes to 4 bytes, which are counted with no buffer and overflow a 3-byte one.
    EXPECT_EQ(Base64Decode(nullptr, 0, "YWJjZA==", -1, kBase64Strict), 4);
    char out[3];
    EXPECT_EQ(Base64Decode(out, sizeof out, "YWJjZA==", -1, kBase64Strict), -1);
    // An explicit length reads past NUL characters, which count as white space.
    EXPECT_EQ(Base64Decode(out, sizeof out, "YW\0Jj", 5, kBase64SkipSpace), 3);
    EXPECT_EQ(Base64Decode(out, sizeof out, "YW\0Jj", 5, kBase64Strict), -1);
}

TEST(Base64, DecodeToBufferSizesAndFailures)
{
    const DecodeBuffer small = Base64DecodeToBuffer("YWJj", kBase64Strict);
    // Capacity is three quarters of the input length plus 1024. 4 characters give 3 + 1024 = 1027,
    // and 8000 characters give 6000 + 1024 = 7024.
    EXPECT_EQ(small.Capacity(), 4u * 3 / 4 + 1024);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.Data()), small.Length()), "abc");

    // 8000 'A' characters are 2000 full groups of zero bits, which decode to 6000 bytes.
    const wxString large(wxUniChar('A'), 8000);
    EXPECT_EQ(Base64DecodeToBuffer(large, kBase64Strict).Capacity(), 8000u * 3 / 4 + 1024);
    EXPECT_EQ(Base64DecodeToBuffer(large, kBase64Strict).Length(), 6000u);

    // Failures give an empty buffer: a newline in strict mode here, and a non-ASCII character on
    // the next line.
    EXPECT_EQ(Base64DecodeToBuffer("YW\nJj", kBase64Strict).Length(), 0u);
    EXPECT_EQ(Base64DecodeToBuffer(wxString::FromUTF8("YWJj\xc3\xa9"), kBase64Strict).Length(), 0u);
}

TEST(Base64, RoundTripsEveryByte)
{
    // 256 bytes are 85 full groups plus one byte, so the encoding ends in "==" and every byte
    // value must survive the round trip.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const wxString encoded = Base64EncodeToString(all.data(), all.size());
    const DecodeBuffer decoded = Base64DecodeToBuffer(encoded, kBase64Strict);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.Data()), decoded.Length()), all);
}

}  // namespace
