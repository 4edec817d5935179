// SPDX-License-Identifier: MIT
#include "platform/binarypatch/Sha1Digest.h"

#include <cctype>

Sha1Digest::Sha1Digest() : context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
}

Sha1Digest::~Sha1Digest()
{
    EVP_MD_CTX_free(context);
}

void Sha1Digest::Update(const void* data, size_t length)
{
    // Empty input is skipped, so a null pointer with length 0 never reaches the library.
    if (length != 0)
        EVP_DigestUpdate(context, data, length);
}

std::string Sha1Digest::HexFinal()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two lower-case digits, high nibble first: 0x3c gives "3c", so SHA-1's 20
    // bytes give 40 characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

bool IsSha1Text(const std::string& text)
{
    // Only the length and the digits are checked, so "ABCDEF" repeated to 40 characters passes
    // too.
    if (text.size() != 40)
        return false;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool SameSha1(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Characters are compared after lowering their case, so "A1" equals "a1". Nothing checks
        // that they are hexadecimal digits.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
