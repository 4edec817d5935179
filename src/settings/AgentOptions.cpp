// SPDX-License-Identifier: MIT
#include "settings/AgentOptions.h"

#include "base/Log.h"
#include "base/PercentDecoding.h"
#include "base/SecretText.h"
#include "base/UrlPasswords.h"
#include "settings/AgentPaths.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>

#include <string>

namespace {

// A value that must never reach the log in clear.
bool IsSecretOption(const wxString& name)
{
    return name == "password";
}

// A value that may hold a URL, and with it a password.
bool IsUrlOption(const wxString& name)
{
    return name == "open-url" || name == "url" || name == "link";
}

wxString ShownValue(const wxString& name, const wxString& value)
{
    if (IsSecretOption(name))
        return "******";
    // A proxy may be written "http://user:password@host:port", or without the scheme.
    if (name == "proxy")
        return HideProxyPassword(value);
    return IsUrlOption(name) ? HideUrlPasswords(value) : value;
}

// What a link someone sends may set: how to connect, never where files are read or written.
bool IsConnectionOption(const wxString& name)
{
    static const char* const kAllowed[] = {"server", "user", "password", "profile", "open",
                                           "service", "locale", "proxy", "offline", "only-connect"};
    for (const char* allowed : kAllowed) {
        if (name == allowed)
            return true;
    }
    return false;
}

wxString* FieldFor(AgentOptions& options, const wxString& name)
{
    struct Entry {
        const char* name;
        wxString AgentOptions::*field;
    };
    static const Entry kFields[] = {
        {"profile", &AgentOptions::profile},     {"server", &AgentOptions::server},
        {"user", &AgentOptions::user},
        {"open", &AgentOptions::open},           {"open-url", &AgentOptions::openUrl},
        {"url", &AgentOptions::openUrl},         {"link", &AgentOptions::link},
        {"image-pack", &AgentOptions::imagePack}, {"proxy", &AgentOptions::proxy},
        {"service", &AgentOptions::service},     {"locale", &AgentOptions::locale},
        {"browser-hook", &AgentOptions::browserHook},
    };
    for (const Entry& entry : kFields) {
        if (name == entry.name)
            return &(options.*entry.field);
    }
    return nullptr;
}

bool SetPathOption(const wxString& name, const wxString& value)
{
    AgentPaths& paths = AgentPaths::Get();
    if (name == "config")
        paths.SetConfigFile(value);
    else if (name == "temp-dir")
        paths.SetTempDirOption(value);
    else if (name == "shared-dir")
        paths.SetSharedDir(value);
    else if (name == "cache-dir")
        paths.SetCacheDir(value);
    else
        return false;
    return true;
}

bool IsLocalFile(const wxURI& uri, const wxString& argument)
{
    if (!uri.HasScheme())
        return argument.find_first_of(".\\/") != wxString::npos;
    return uri.GetScheme().length() == 1;
}

wxString LocalFileUrl(const wxString& argument)
{
    wxString path = argument;
    wxFileName name(argument);
    if (!IsAbsolutePathText(argument) && name.IsOk() &&
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE))
        path = name.GetFullPath();
    path.Replace("\\", "/");
    // "file:///" already carries the root: a POSIX absolute path keeps only one slash of it.
    if (path.StartsWith("/"))
        path.Remove(0, 1);
    return "file:///" + path;
}

}  // namespace

void SetOption(AgentOptions& options, const wxString& name, const wxString& value)
{
    const wxString shown = ShownValue(name, value);
    LogPrintf("O: %s = %s", static_cast<const char*>(name.mb_str()), static_cast<const char*>(shown.mb_str()));
    if (SetPathOption(name, value))
        return;
    if (IsSecretOption(name))
        options.password.SetText(value);
    else if (wxString* field = FieldFor(options, name))
        *field = value;
}

void SetSwitch(AgentOptions& options, const wxString& name)
{
    LogPrintf("O: %s", static_cast<const char*>(name.mb_str()));
    if (name == "debug")
        AgentPaths::Get().SwitchToDebugLog();
    else if (name == "portable")
        AgentPaths::Get().ForcePortable();
    else if (name == "offline")
        options.offline = true;
    else if (name == "only-connect")
        options.onlyConnect = true;
    else if (name == "sound")
        options.sound = 1;
    else if (name == "no-sound")
        options.sound = -1;
}

void ApplyOptionString(AgentOptions& options, const wxString& text, wxUniChar separator, OptionSource source)
{
    wxStringTokenizer items(text, wxString(separator), wxTOKEN_RET_EMPTY_ALL);
    while (items.HasMoreTokens()) {
        const wxString item = items.GetNextToken();
        if (item.empty())
            continue;
        const int equals = item.Find('=');
        const wxString name = PercentDecoded(equals == wxNOT_FOUND ? item : item.Left(equals));
        if (source == OptionSource::kLink && !IsConnectionOption(name)) {
            LogPrintf("O: %s ignored in a link", static_cast<const char*>(name.mb_str()));
            continue;
        }
        if (equals == wxNOT_FOUND) {
            SetSwitch(options, name);
            continue;
        }
        wxString value = PercentDecoded(item.Mid(equals + 1));
        SetOption(options, name, value);
        if (name == "server")
            options.serverFromLink = source == OptionSource::kLink;
        if (name == "service")
            options.serviceFromLink = source == OptionSource::kLink;
        if (IsSecretOption(name))
            WipeText(value);
    }
}

void ApplyUrlArgument(AgentOptions& options, const wxString& argument)
{
    const wxURI uri(argument);
    // Schemes are compared without regard to case: "HTTP://" is a web address too.
    const wxString scheme = uri.GetScheme().Lower();
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file") {
        options.openUrl = argument;
        return;
    }
    // A link that carries connection options is no address to open: routed, or handed to a
    // browser, its password would reach other programs' command lines and logs.
    const bool carriesOptions = uri.HasScheme() && (uri.HasServer() || uri.HasUserInfo() || uri.HasQuery());
    if (!carriesOptions)
        options.openUrl = IsLocalFile(uri, argument) ? LocalFileUrl(argument) : argument;
    if (uri.HasServer()) {
        wxString server = uri.GetServer();
        if (uri.HasPort())
            server += ":" + uri.GetPort();
        SetOption(options, "server", server);
        options.serverFromLink = true;
    }
    if (uri.HasUserInfo()) {
        SetOption(options, "user", wxURI::Unescape(uri.GetUser()));
        wxString password = wxURI::Unescape(uri.GetPassword());
        SetOption(options, "password", password);
        WipeText(password);
    }
    if (uri.HasQuery())
        ApplyOptionString(options, uri.GetQuery(), '&', OptionSource::kLink);
}
