// SPDX-License-Identifier: MIT
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <string>

// Incremental SHA-1 with a lower-case hexadecimal result.
class Sha1Digest {
public:
    Sha1Digest();
    ~Sha1Digest();
    Sha1Digest(const Sha1Digest&) = delete;
    Sha1Digest& operator=(const Sha1Digest&) = delete;

    void Update(const void* data, size_t length);
    std::string HexFinal();

private:
    EVP_MD_CTX* context;
};

// 40 hexadecimal digits, either case.
bool IsSha1Text(const std::string& text);
// Case-insensitive comparison of two digest texts.
bool SameSha1(const std::string& a, const std::string& b);
