// SPDX-License-Identifier: MIT
#include "base/UrlPasswords.h"

namespace {

constexpr char kHidden[] = "******";

// The authority ends at the path, query or fragment, or where the text stops looking like a URL.
bool EndsAuthority(wxUniChar c)
{
    return c == '/' || c == '?' || c == '#' || c == '\\' || c <= ' ' || c == '"' || c == '\'';
}

}  // namespace

wxString HideUrlPasswords(const wxString& text)
{
    wxString result;
    size_t copied = 0;
    for (size_t scheme = text.find("://"); scheme != wxString::npos; scheme = text.find("://", scheme + 3)) {
        const size_t start = scheme + 3;
        size_t end = start;
        while (end < text.length() && !EndsAuthority(text[end]))
            ++end;
        const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        if (at == wxString::npos || at < start || at >= end)
            continue;
        const size_t colon = text.find(':', start);
        if (colon == wxString::npos || colon >= at || colon + 1 == at)
            continue;
        result += text.substr(copied, colon + 1 - copied) + kHidden;
        copied = at;
    }
    return result + text.substr(copied);
}
