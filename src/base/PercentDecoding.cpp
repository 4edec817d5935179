// SPDX-License-Identifier: MIT
#include "base/PercentDecoding.h"

#include "base/SecureBuffer.h"

namespace {

int HexDigit(wxUniChar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A' + 10);
    return -1;
}

// The byte of the escape at `at`, -1 when `at` holds no complete escape.
int EscapedByte(const wxString& text, size_t at)
{
    // Two characters must follow the percent sign, so at the text's last or second-to-last
    // position, as in a trailing "%4", no escape is found.
    if (text[at] != '%' || at + 2 >= text.length())
        return -1;
    const int high = HexDigit(text[at + 1]);
    const int low = HexDigit(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Characters outside escapes are stored as their UTF-8 bytes, so they and the escaped bytes form
// one byte sequence that is decoded together.
void AppendUtf8(wxUniChar c, SecureBuffer& bytes)
{
    const wxString character(c);
    const wxScopedCharBuffer utf8 = character.utf8_str();
    bytes.Append(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.length());
}

}  // namespace

bool PercentDecode(const wxString& text, wxString& decoded, BadEscape bad)
{
    // Each character yields at most four UTF-8 bytes and a three-character escape yields one, so
    // this capacity never has to grow; the extra byte holds the terminator.
    SecureBuffer bytes(text.length() * 4 + 1);
    for (size_t i = 0; i < text.length(); ++i) {
        const int escaped = EscapedByte(text, i);
        if (escaped >= 0) {
            const auto byte = static_cast<unsigned char>(escaped);
            bytes.Append(&byte, 1);
            // Skips the two hexadecimal digits: "a%20b" yields the bytes 61 20 62, which decode to
            // "a b".
            i += 2;
        } else if (text[i] == '%' && bad == BadEscape::Refuse) {
            return false;
        } else {
            AppendUtf8(text[i], bytes);
        }
    }
    const char* data = reinterpret_cast<const char*>(bytes.Data());
    decoded = wxString::FromUTF8(data, bytes.Length());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so "%E9" on its own falls
    // back to ISO-8859-1.
    if (decoded.empty() && bytes.Length() > 0)
        decoded = wxString(data, wxConvISO8859_1, bytes.Length());
    return true;
}

wxString PercentDecoded(const wxString& text)
{
    if (text.find('%') == wxString::npos)
        return text;
    wxString decoded;
    PercentDecode(text, decoded, BadEscape::Keep);
    return decoded;
}
