// SPDX-License-Identifier: MIT
#include "base/SensitiveValue.h"

#include "base/Log.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <functional>

namespace {

constexpr unsigned char kQuote = '\'';
constexpr unsigned char kSpace = ' ';

// Quoting applies to an empty input and to one with a space or a single quote.
bool NeedsQuoting(const unsigned char* data, size_t length)
{
    return length == 0 || std::any_of(data, data + length, [](unsigned char c) { return c == kSpace || c == kQuote; });
}

void XorWithKey(unsigned char* data, size_t length, const unsigned char* key)
{
    for (size_t i = 0; i < length; ++i)
        data[i] ^= key[i % SensitiveValue::kKeyBytes];
}

}  // namespace

SensitiveValue::SensitiveValue() : bytes_(kInitialCapacity), key_(kInitialCapacity)
{
    key_.SetLength(kKeyBytes);
    if (RAND_bytes(key_.Data(), static_cast<int>(kKeyBytes)) != 1)
        LogPrintf("RAND_bytes failed: a secret is held under a weak mask");
}

SensitiveValue::SensitiveValue(const SensitiveValue& other) : bytes_(kInitialCapacity), key_(kInitialCapacity)
{
    Assign(other, other.masked_);
}

SensitiveValue& SensitiveValue::operator=(const SensitiveValue& other)
{
    if (&other != this)
        Assign(other, other.masked_);
    return *this;
}

SensitiveValue::~SensitiveValue()
{
    Wipe();
    key_.Wipe();
}

void SensitiveValue::ApplyKey()
{
    XorWithKey(bytes_.Data(), bytes_.Length(), key_.Data());
}

void SensitiveValue::Assign(const SensitiveValue& other, bool keepMasked)
{
    if (&other != this) {
        masked_ = other.masked_;
        key_.CopyFrom(other.key_);
        bytes_.CopyFrom(other.bytes_);
    }
    if (masked_ && !keepMasked)
        Unmask();
    else if (!masked_ && keepMasked)
        Mask();
}

bool SensitiveValue::Mask()
{
    if (masked_)
        return true;
    ApplyKey();
    masked_ = true;
    return false;
}

bool SensitiveValue::Unmask()
{
    if (!masked_)
        return false;
    ApplyKey();
    masked_ = false;
    return true;
}

void SensitiveValue::Wipe()
{
    bytes_.Wipe();
}

bool SensitiveValue::Equals(const SensitiveValue& other) const
{
    if (Length() != other.Length())
        return false;
    SecureBuffer theirs(Length() + 1);
    theirs.CopyFrom(other.bytes_);
    if (other.masked_)
        XorWithKey(theirs.Data(), theirs.Length(), other.key_.Data());
    if (masked_)
        XorWithKey(theirs.Data(), theirs.Length(), key_.Data());
    return CRYPTO_memcmp(theirs.Data(), bytes_.Data(), Length()) == 0;
}

void SensitiveValue::AppendBytes(const void* data, size_t length, bool quote)
{
    const auto* in = static_cast<const unsigned char*>(data);
    const std::less_equal<const unsigned char*> notAfter;
    if (length > 0 && notAfter(bytes_.Data(), in) && !notAfter(bytes_.Data() + bytes_.Capacity(), in)) {
        // Appending part of itself: growing would free the input, so go through a copy.
        SecureBuffer copy(length + 1);
        copy.Append(in, length);
        AppendBytes(copy.Data(), length, quote);
        return;
    }
    // The buffer only grows while masked, so the storage it leaves behind never held clear text.
    const bool maskedOnEntry = masked_;
    Mask();
    const bool quoted = quote && NeedsQuoting(in, length);
    const size_t quotes = quoted ? static_cast<size_t>(std::count(in, in + length, kQuote)) : 0;
    const size_t extra = quoted ? 2 + quotes : 0;
    bytes_.Reserve(bytes_.Length() + length + extra + 1);
    Unmask();
    if (!quoted) {
        bytes_.Append(in, length);
    } else {
        bytes_.Append(&kQuote, 1);
        for (size_t i = 0; i < length; ++i) {
            bytes_.Append(in + i, 1);
            if (in[i] == kQuote)
                bytes_.Append(&kQuote, 1);
        }
        bytes_.Append(&kQuote, 1);
    }
    if (maskedOnEntry)
        Mask();
}

void SensitiveValue::AppendText(const wxString& text, bool quote)
{
    wxScopedCharBuffer utf8 = text.utf8_str();
    AppendBytes(utf8.data(), utf8.length(), quote);
    OPENSSL_cleanse(utf8.data(), utf8.length());
}

void SensitiveValue::AppendValue(const SensitiveValue& other, bool quote)
{
    SensitiveValue clear(other);
    clear.Unmask();
    AppendBytes(clear.bytes_.Data(), clear.Length(), quote);
}

void SensitiveValue::SetText(const wxString& text)
{
    Wipe();
    AppendText(text, false);
}

wxString SensitiveValue::ToText() const
{
    const SensitiveValue clear = UnmaskedCopy();
    return wxString::FromUTF8(reinterpret_cast<const char*>(clear.bytes_.Data()), clear.Length());
}

SensitiveValue SensitiveValue::UnmaskedCopy() const
{
    SensitiveValue copy(*this);
    copy.Unmask();
    return copy;
}

std::span<const unsigned char> SensitiveValue::ClearBytes() const
{
    if (masked_)
        return {};
    return {bytes_.Data(), bytes_.Length()};
}
