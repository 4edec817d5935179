// SPDX-License-Identifier: MIT
#include "support/Bytes.h"

#include <openssl/evp.h>
#include <zlib.h>

namespace {

// A window size of 15 is zlib's largest, and adding 32 makes inflate detect a zlib or a gzip
// header by itself.
constexpr int kZlibOrGzipHeader = 15 + 32;
// The output grows by 64 KiB for each call to inflate.
constexpr size_t kInflateChunk = 1 << 16;

}  // namespace

std::string Sha1Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    // Each digest byte becomes two characters, high nibble first; SHA-1 gives 20 bytes, so 40
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string Inflate(const std::string& bytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, kZlibOrGzipHeader) != Z_OK)
        return "(not compressed)";
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    int result = Z_OK;
    // Z_OK means inflate can go on; any other result ends the loop. Each resize trims the unused
    // tail of the chunk. Only Z_STREAM_END counts as success, so truncated or corrupt input also
    // gives "(not compressed)".
    while (result == Z_OK) {
        const size_t done = out.size();
        out.resize(done + kInflateChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        stream.avail_out = static_cast<uInt>(kInflateChunk);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(done + kInflateChunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "(not compressed)";
}
