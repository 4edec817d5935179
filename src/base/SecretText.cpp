// SPDX-License-Identifier: MIT
#include "base/SecretText.h"

wxString UrlWithoutPassword(const wxString& url)
{
    const int scheme = url.Find("://");
    if (scheme == wxNOT_FOUND)
        return url;
    const size_t authority = static_cast<size_t>(scheme) + 3;
    const size_t end = url.find_first_of("/?#", authority);
    const size_t at = url.rfind('@', end == wxString::npos ? wxString::npos : end);
    if (at == wxString::npos || at < authority)
        return url;
    const size_t colon = url.find(':', authority);
    if (colon == wxString::npos || colon > at)
        return url;
    return url.Left(colon + 1) + "******" + url.Mid(at);
}

void WipeText(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = ' ';
    text.clear();
}
