// SPDX-License-Identifier: MIT
#include "base/UrlPasswords.h"

#include "base/PercentDecoding.h"

#include <wx/wxcrt.h>

#include <algorithm>

namespace {

constexpr char kHidden[] = "******";

// The authority ends at the path, query or fragment, or where the text stops looking like a URL.
bool EndsAuthority(wxUniChar c)
{
    return c == '/' || c == '?' || c == '#' || c == '\\' || c <= ' ' || c == '"' || c == '\'';
}

// A query value ends at the next parameter, the fragment, or where the text stops looking like a URL.
bool EndsQueryValue(wxUniChar c)
{
    return c == '&' || c == ';' || c == '#' || c <= ' ' || c == '"' || c == '\'';
}

// Hides the value of every "password=" parameter of a query ("?", "&" or ";" before it).
wxString HideQueryPasswords(const wxString& text)
{
    wxString result;
    size_t copied = 0;
    for (size_t start = text.find_first_of("?&;"); start != wxString::npos; start = text.find_first_of("?&;", start + 1)) {
        const size_t nameStart = start + 1;
        size_t equals = nameStart;
        while (equals < text.length() && text[equals] != '=' && !EndsQueryValue(text[equals]) && text[equals] != '?')
            ++equals;
        if (equals >= text.length() || text[equals] != '=' ||
            PercentDecoded(text.substr(nameStart, equals - nameStart)).Lower() != "password")
            continue;
        size_t end = equals + 1;
        while (end < text.length() && !EndsQueryValue(text[end]))
            ++end;
        if (end == equals + 1)
            continue;
        result += text.substr(copied, equals + 1 - copied) + kHidden;
        copied = end;
        start = end - 1;
    }
    return result + text.substr(copied);
}

// Hides the password of "user:password@" in every authority.
wxString HideUserInfoPasswords(const wxString& text)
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

}  // namespace

wxString HideUrlPasswords(const wxString& text)
{
    return HideQueryPasswords(HideUserInfoPasswords(text));
}

size_t AuthorityStart(const wxString& text)
{
    const size_t scheme = text.find("://");
    if (scheme == wxString::npos || scheme == 0 || !text[0].IsAscii() || !wxIsalpha(text[0]))
        return 0;
    for (size_t i = 1; i < scheme; ++i) {
        const wxUniChar c = text[i];
        if (!c.IsAscii() || !(wxIsalnum(c) || c == '+' || c == '-' || c == '.'))
            return 0;
    }
    return scheme + 3;
}

wxString HideProxyPassword(const wxString& text)
{
    // One value, read as the proxy parser reads it: the authority runs to the path, query or
    // fragment, and a password may hold spaces or quotes.
    // Spaces around the value are no part of it (the parser trims them).
    size_t lead = 0;
    while (lead < text.length() && wxIsspace(text[lead]))
        ++lead;
    const size_t start = lead + AuthorityStart(text.Mid(lead));
    const size_t end = std::min(text.find_first_of("/?#", start), text.length());
    const size_t at = end == start ? wxString::npos : text.rfind('@', end - 1);
    if (at == wxString::npos || at < start)
        return text;
    const size_t colon = text.find(':', start);
    if (colon == wxString::npos || colon + 1 >= at)
        return text;
    return text.substr(0, colon + 1) + kHidden + text.substr(at);
}
