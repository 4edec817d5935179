// SPDX-License-Identifier: MIT
#include "WindowTitle.h"

#include <cctype>

namespace {

// "%20" and the like, as the file's name reads on disk; anything else is left as written.
std::string Unescaped(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto hex = [&](size_t at) { return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); };
        if (text[i] == '%' && hex(i + 1) && hex(i + 2)) {
            plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string FileName(const std::string& path)
{
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return std::string();
    // Past the slash before it, or from the start when there is none (npos + 1 is 0).
    const size_t start = path.rfind('/', end) + 1;
    return Unescaped(path.substr(start, end + 1 - start));
}

}  // namespace

std::string PlaceOf(const std::string& url)
{
    const std::string withoutExtras = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = withoutExtras.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t authorityAt = scheme + 3;
    const size_t pathAt = withoutExtras.find('/', authorityAt);
    std::string authority = withoutExtras.substr(authorityAt, pathAt == std::string::npos ? std::string::npos : pathAt - authorityAt);
    const std::string path = pathAt == std::string::npos ? std::string() : withoutExtras.substr(pathAt);
    if (withoutExtras.compare(0, scheme, "file") == 0)
        return FileName(path);
    // No user name or password in a title.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    const size_t portAt = authority.rfind(':');
    if (portAt != std::string::npos && authority.find(']', portAt) == std::string::npos)
        authority.erase(portAt);
    return authority;
}

std::string WindowTitle(const std::string& engineName, const std::string& pageTitle, const std::string& url)
{
    const std::string page = pageTitle.empty() ? PlaceOf(url) : pageTitle;
    return page.empty() ? engineName : engineName + " - " + page;
}
