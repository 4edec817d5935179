// SPDX-License-Identifier: MIT
#include "engines/TypedUrl.h"

#include "config/EngineSelection.h"
#include "engines/RouteDecision.h"

#include <wx/wxcrt.h>

namespace {

constexpr char kSecureScheme[] = "https://";
constexpr char kPlainScheme[] = "http://";

// "host:port" reads as a scheme by its letters alone; a scheme is never followed by a digit.
bool HasScheme(const wxString& url)
{
    if (!StartsWithScheme(url))
        return false;
    const size_t colon = url.find(':');
    return colon + 1 >= url.length() || !wxIsdigit(url[colon + 1]);
}

}  // namespace

wxString CompleteTypedUrl(const AgentConfiguration& configuration, const wxString& typed)
{
    const wxString url = wxString(typed).Strip(wxString::both);
    if (url.empty() || HasScheme(url))
        return url;
    const wxString secure = kSecureScheme + url;
    if (FindEngineForUrl(configuration, secure, wxString()) != nullptr)
        return secure;
    return kPlainScheme + url;
}
