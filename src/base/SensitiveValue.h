// SPDX-License-Identifier: MIT
// The container for every password and credentials token. At rest the bytes are masked with a
// random key of their own; clear text exists only in temporary copies, which are wiped when
// released, and every byte the value gives up is overwritten with zeros.
//
// There is deliberately no conversion to text or bytes and no operator==: clear text comes out
// only through ToText, ClearBytes of an explicitly unmasked copy, or Equals.
#pragma once

#include "base/SecureBuffer.h"

#include <wx/string.h>

#include <cstddef>
#include <span>

class SensitiveValue {
public:
    static constexpr size_t kKeyBytes = 16;
    static constexpr size_t kInitialCapacity = 1024;

    // Empty and masked, with a fresh random key.
    SensitiveValue();
    // Same form (masked or not) under the same key as `other`.
    SensitiveValue(const SensitiveValue& other);
    SensitiveValue& operator=(const SensitiveValue& other);
    ~SensitiveValue();

    bool operator==(const SensitiveValue&) const = delete;

    // Takes over `other`'s form, key and bytes; then unmasks the copy when `keepMasked` is false,
    // or masks it when it is true.
    void Assign(const SensitiveValue& other, bool keepMasked);
    // True (and nothing changes) when already masked; otherwise masks and returns false.
    bool Mask();
    // False (and nothing changes) when not masked; otherwise unmasks and returns true.
    bool Unmask();
    bool IsMasked() const { return masked; }
    bool IsEmpty() const { return bytes.Length() == 0; }
    size_t Length() const { return bytes.Length(); }
    // Zeros every byte; the length becomes 0 and the masked state stays.
    void Wipe();
    // Compares the clear texts, whatever form either value is in.
    bool Equals(const SensitiveValue& other) const;

    // Appends bytes; with `quote`, an empty input, or one holding a space or a single quote,
    // is appended as 'text' with each single quote doubled.
    void AppendBytes(const void* data, size_t length, bool quote);
    void AppendText(const wxString& text, bool quote);
    void AppendValue(const SensitiveValue& other, bool quote);
    // Replaces the value with the UTF-8 bytes of `text`.
    void SetText(const wxString& text);
    // The clear text, decoded as UTF-8.
    wxString ToText() const;

    // A copy in clear form: hand its ClearBytes on, and let it go out of scope (which wipes it).
    SensitiveValue UnmaskedCopy() const;
    // The clear bytes of a value that has been unmasked; empty while masked, so that masked
    // bytes are never handed on by mistake.
    std::span<const unsigned char> ClearBytes() const;

private:
    // Masking and unmasking are the same exclusive-or with the key.
    void ApplyKey();

    SecureBuffer bytes;
    SecureBuffer key;
    bool masked = true;
};
