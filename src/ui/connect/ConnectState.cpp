// SPDX-License-Identifier: MIT
#include "ui/connect/ConnectState.h"

#include "base/Log.h"
#include "base/SecretText.h"
#include "base/UrlPasswords.h"
#include "net/HostPort.h"
#include "net/ProxyChoiceRules.h"
#include "settings/AgentOptions.h"
#include "settings/Languages.h"

#include <wx/intl.h>

namespace {

// The host a Kerberos service name stands for: "HTTP/host", "HTTP/host@REALM" or "service@host".
wxString KerberosServiceHost(const wxString& service)
{
    // A slash comes first: "HTTP/web@REALM" is cut after the slash and at the '@', giving "web".
    // Only a name without a slash uses the part after its first '@', so "svc@web" gives "web". A
    // name with neither gives an empty host.
    const size_t slash = service.find('/');
    if (slash != wxString::npos)
        return service.substr(slash + 1).BeforeFirst('@');
    const size_t at = service.find('@');
    return at == wxString::npos ? wxString() : service.substr(at + 1);
}

}  // namespace

// The running and the stored language both start from the stored number, so LanguageToStore gives
// it back unchanged until languageId moves. The profiles are moved in; `current` is copied.
void ConnectState::Take(StartValues values)
{
    languageId = values.languageId;
    storedLanguageId = values.languageId;
    currentProfileName = values.currentProfileName;
    current = values.current;
    profiles = std::move(values.profiles);
}

// The comparison is exact, so case counts, and the first match wins. An empty name never matches,
// even if a profile has one.
int ConnectState::FindProfile(const wxString& name) const
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (profiles[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool ConnectState::SelectProfile(const wxString& name)
{
    const int index = FindProfile(name);
    if (index < 0)
        return false;
    // `current` is a copy: editing it leaves the list alone until ReplaceProfile.
    current = profiles[index];
    return true;
}

void ConnectState::Lock()
{
    lockSelection = true;
    dontPersist = true;
}

// The order matters. A profile is selected first, and the server, service, user and proxy options
// then override its fields. Each early false leaves the fields set so far in `current`.
bool ConnectState::ApplyOptions(const AgentOptions& options, FieldLocks& locks)
{
    if (!options.profile.empty()) {
        if (!SelectProfile(options.profile)) {
            LogPrintfWide("Unknown profile '%s'\n", options.profile);
            return false;
        }
        Lock();
        // A profile without a server leaves the server field editable.
        locks.server = !current.server.empty();
    } else if (!options.server.empty() || !options.user.empty()) {
        // A server or user with no profile starts from an empty record, so no stored field mixes
        // into the command line's values.
        current = ProfileRecord();
    }
    if (!options.server.empty()) {
        Lock();
        if (!ApplyServerOption(options.server))
            return false;
        locks.server = true;
    }
    if (!options.service.empty()) {
        Lock();
        current.service = options.service;
        locks.service = true;
    }
    if (!options.user.empty()) {
        Lock();
        current.user = options.user;
        current.password.Assign(options.password, true);
        locks.login = true;
    }
    if (!options.proxy.empty()) {
        Lock();
        if (!ApplyProxyOption(options.proxy))
            return false;
        locks.proxy = true;
    }
    // A link or an image pack makes this false even after every other field has been applied.
    if (!options.link.empty() || !options.imagePack.empty())
        return false;
    // The dialog shows the language the command line loaded, and Connect keeps it.
    const int chosen = LanguageForName(options.locale);
    // Only a positive number counts as a choice. Keeping it in commandLineLanguageId lets
    // LanguageToStore leave it out of the stored settings.
    if (chosen > 0) {
        languageId = chosen;
        commandLineLanguageId = chosen;
    }
    const bool credentials = (!current.user.empty() && !current.password.IsEmpty()) || !current.service.empty();
    // Example: "--server s --user u" with no password and no service gives credentials false, so
    // the dialog is shown. A profile or server from the command line with a service is enough.
    autoConnect = (!options.server.empty() || !options.profile.empty()) && !current.server.empty() && credentials;
    // This comes last because it may clear the autoConnect just computed.
    KeepTicketFromStrangers(options, locks);
    return true;
}

void ConnectState::KeepTicketFromStrangers(const AgentOptions& options, FieldLocks& locks)
{
    if (!(options.serverFromLink || options.serviceFromLink) || !current.IsKerberosForm())
        return;
    const wxString serviceHost = KerberosServiceHost(current.service);
    // Hosts compare without case. An empty service host never matches, so such a service always
    // shows the dialog.
    if (!serviceHost.empty() && serviceHost.IsSameAs(ServerHostName(current.server), false))
        return;
    // The server and service are unlocked so the user can correct them before connecting.
    autoConnect = false;
    locks.server = false;
    locks.service = false;
    LogPrintfWide("Kerberos from a link: service '%s' is not on server '%s'\n", current.service, current.server);
    linkNotice = wxString::Format(_("A link asks to sign on to %s with your Kerberos ticket for %s, which belongs to "
                                    "another server. Check the server and the service before you connect."),
                                  current.server, current.service);
}

bool ConnectState::ApplyServerOption(const wxString& server)
{
    wxString reason;
    // On success the normalized name is written straight into `current.server`. On failure the raw
    // text stays there so the dialog shows what was given.
    if (NormalizeServerName(server, current.server, &reason))
        return true;
    current.server = server;
    LogPrintfWide("Invalid server name: %s: %s\n", server, reason);
    optionError = wxString::Format(_("Invalid server name: '%s': %s"), server, reason);
    return false;
}

int32_t ConnectState::LanguageToStore() const
{
    return languageId == commandLineLanguageId ? storedLanguageId : languageId;
}

bool ConnectState::ApplyProxyOption(const wxString& proxy)
{
    current.SetProxyFromText(proxy);
    // Only a manual proxy has an address to parse; other modes are accepted as they are.
    if (current.proxyMode != ProxyMode::Manual)
        return true;
    wxString reason;
    if (SeparateProxyCredentials(&reason))
        return true;
    // The record is shown in the dialog.
    current.proxyText = HideProxyPassword(current.proxyText);
    LogPrintfWide("Invalid proxy server: %s\n", reason);
    optionError = wxString::Format(_("Invalid proxy server: '%s': %s"), HideProxyPassword(proxy), reason);
    return false;
}

bool ConnectState::SeparateProxyCredentials(wxString* reason)
{
    ProxyAddress address;
    if (!ParseProxyAddress(current.proxyText, address, reason))
        return false;
    // The old text, which may hold a password, is wiped before the bare host:port replaces it. A
    // URL without credentials leaves an earlier `proxyCredentials` as it was.
    WipeText(current.proxyText);
    current.proxyText = address.hostPort;
    if (address.HasCredentials())
        proxyCredentials = address;
    return true;
}

bool ConnectState::AddProfile(const wxString& name)
{
    if (FindProfile(name) >= 0)
        return false;
    // `current` takes the new name too, so later saves of `current` carry it.
    current.name = name;
    profiles.push_back(current);
    return true;
}

void ConnectState::ReplaceProfile(int index)
{
    // The stored name wins over the name in `current`. An index outside the list throws
    // std::out_of_range from at().
    current.name = profiles.at(index).name;
    profiles.at(index) = current;
}

void ConnectState::RemoveProfile(int index)
{
    // The caller must pass an index within the list.
    profiles.erase(profiles.begin() + index);
}

wxString ConnectState::Summary(const ProfileRecord& record)
{
    wxString text = _("Server") + ": " + record.server + "\n" + _("Authentication") + ": ";
    if (record.IsKerberosForm())
        text += "Kerberos (" + record.service + ")";
    else if (!record.user.empty())
        text += _("Login / Password") + " (" + record.user + ")";
    else
        text += _("Login / Password");
    // An automatic proxy adds nothing after the "Settings" label.
    text += "\n" + _("Settings") + ": ";
    if (record.proxyMode == ProxyMode::None)
        text += _("Proxy") + ": " + _("None");
    else if (record.proxyMode == ProxyMode::Manual)
        text += _("Proxy") + ": " + record.proxyText;
    return text;
}

wxString ConnectState::MissingParameter(const ProfileRecord& record)
{
    if (record.server.empty())
        return _("Missing server name");
    // A Kerberos record needs no user or password, so only the server is checked.
    if (record.IsKerberosForm())
        return wxString();
    if (record.user.empty())
        return _("Missing user name");
    if (record.password.IsEmpty())
        return _("Missing password");
    return wxString();
}

// Unlike MissingParameter, all four fields are checked whatever the authentication form, in the
// order of ConnectField.
ConnectField ConnectState::FirstEmptyField(const wxString& server, const wxString& login, const wxString& password,
                                           const wxString& service)
{
    if (server.empty())
        return ConnectField::Server;
    if (login.empty())
        return ConnectField::Login;
    if (password.empty())
        return ConnectField::Password;
    if (service.empty())
        return ConnectField::Service;
    return ConnectField::None;
}
