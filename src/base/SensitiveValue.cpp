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

// The key repeats every kKeyBytes positions and depends only on the position, so applying it twice
// restores the bytes, and appended bytes line up with the same key positions.
void XorWithKey(unsigned char* data, size_t length, const unsigned char* key)
{
    for (size_t i = 0; i < length; ++i)
        data[i] ^= key[i % SensitiveValue::kKeyBytes];
}

}  // namespace

// The key buffer reserves the full initial capacity though only kKeyBytes are used. RAND_bytes
// returns 1 on success; otherwise the value still works, but under a key that may not be random.
SensitiveValue::SensitiveValue() : bytes(kInitialCapacity), key(kInitialCapacity)
{
    key.SetLength(kKeyBytes);
    if (RAND_bytes(key.Data(), static_cast<int>(kKeyBytes)) != 1)
        LogPrintf("RAND_bytes failed: a secret is held under a weak mask");
}

SensitiveValue::SensitiveValue(const SensitiveValue& other) : bytes(kInitialCapacity), key(kInitialCapacity)
{
    Assign(other, other.masked);
}

SensitiveValue& SensitiveValue::operator=(const SensitiveValue& other)
{
    if (&other != this)
        Assign(other, other.masked);
    return *this;
}

SensitiveValue::~SensitiveValue()
{
    Wipe();
    key.Wipe();
}

void SensitiveValue::ApplyKey()
{
    XorWithKey(bytes.Data(), bytes.Length(), key.Data());
}

void SensitiveValue::Assign(const SensitiveValue& other, bool keepMasked)
{
    if (&other != this) {
        masked = other.masked;
        key.CopyFrom(other.key);
        bytes.CopyFrom(other.bytes);
    }
    // This also runs when `other` is this value, so Assign(*this, flag) only switches the form.
    if (masked && !keepMasked)
        Unmask();
    else if (!masked && keepMasked)
        Mask();
}

bool SensitiveValue::Mask()
{
    // Returns the previous state, so a caller can tell whether it must unmask again.
    if (masked)
        return true;
    ApplyKey();
    masked = true;
    return false;
}

bool SensitiveValue::Unmask()
{
    if (!masked)
        return false;
    ApplyKey();
    masked = false;
    return true;
}

void SensitiveValue::Wipe()
{
    bytes.Wipe();
}

bool SensitiveValue::Equals(const SensitiveValue& other) const
{
    if (Length() != other.Length())
        return false;
    // Their bytes are brought into our form: their key is removed and ours applied, so with keys
    // k1 (ours) and k2 (theirs) a stored c^k2 becomes c^k1, matching our stored bytes.
    SecureBuffer theirs(Length() + 1);
    theirs.CopyFrom(other.bytes);
    if (other.masked)
        XorWithKey(theirs.Data(), theirs.Length(), other.key.Data());
    if (masked)
        XorWithKey(theirs.Data(), theirs.Length(), key.Data());
    // CRYPTO_memcmp takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(theirs.Data(), bytes.Data(), Length()) == 0;
}

void SensitiveValue::AppendBytes(const void* data, size_t length, bool quote)
{
    const auto* in = static_cast<const unsigned char*>(data);
    const std::less_equal<const unsigned char*> notAfter;
    // std::less_equal gives a total order even for unrelated pointers, where a plain comparison
    // does not.
    if (length > 0 && notAfter(bytes.Data(), in) && !notAfter(bytes.Data() + bytes.Capacity(), in)) {
        // Appending part of itself: growing would free the input, so go through a copy.
        SecureBuffer copy(length + 1);
        copy.Append(in, length);
        AppendBytes(copy.Data(), length, quote);
        return;
    }
    // The buffer only grows while masked, so the storage it leaves behind never held clear text.
    const bool maskedOnEntry = masked;
    Mask();
    const bool quoted = quote && NeedsQuoting(in, length);
    // Quoting "it's" appends 'it''s': two enclosing quotes plus one extra per quote inside, so
    // extra is 3 and seven bytes are added.
    const size_t quotes = quoted ? static_cast<size_t>(std::count(in, in + length, kQuote)) : 0;
    const size_t extra = quoted ? 2 + quotes : 0;
    // This reservation covers every Append below, so none of them reallocates while the bytes are
    // clear.
    bytes.Reserve(bytes.Length() + length + extra + 1);
    Unmask();
    if (!quoted) {
        bytes.Append(in, length);
    } else {
        bytes.Append(&kQuote, 1);
        for (size_t i = 0; i < length; ++i) {
            bytes.Append(in + i, 1);
            if (in[i] == kQuote)
                bytes.Append(&kQuote, 1);
        }
        bytes.Append(&kQuote, 1);
    }
    // A value that came in unmasked is left unmasked.
    if (maskedOnEntry)
        Mask();
}

void SensitiveValue::AppendText(const wxString& text, bool quote)
{
    wxScopedCharBuffer utf8 = text.utf8_str();
    AppendBytes(utf8.data(), utf8.length(), quote);
    // The temporary UTF-8 copy held clear text and is cleansed before it is released.
    OPENSSL_cleanse(utf8.data(), utf8.length());
}

void SensitiveValue::AppendValue(const SensitiveValue& other, bool quote)
{
    // The copy shares `other`'s key and is unmasked on its own, so `other` keeps its form; the
    // copy is wiped when it goes out of scope.
    SensitiveValue clear(other);
    clear.Unmask();
    AppendBytes(clear.bytes.Data(), clear.Length(), quote);
}

void SensitiveValue::SetText(const wxString& text)
{
    // Wipe keeps the masked state, so the new text ends up in the form the value already had.
    Wipe();
    AppendText(text, false);
}

wxString SensitiveValue::ToText() const
{
    const SensitiveValue clear = UnmaskedCopy();
    return wxString::FromUTF8(reinterpret_cast<const char*>(clear.bytes.Data()), clear.Length());
}

SensitiveValue SensitiveValue::UnmaskedCopy() const
{
    SensitiveValue copy(*this);
    copy.Unmask();
    return copy;
}

std::span<const unsigned char> SensitiveValue::ClearBytes() const
{
    if (masked)
        return {};
    return {bytes.Data(), bytes.Length()};
}
