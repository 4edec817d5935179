// SPDX-License-Identifier: MIT
// What the connection dialog works on, without a window: the record it shows, the named
// profiles, the language, the command line's locks, and the rules over them.
#pragma once

#include "net/ProxyAddress.h"
#include "settings/ProfileStore.h"

#include <wx/string.h>

#include <cstdint>
#include <limits>

struct AgentOptions;

// The fields the command line fixed; the dialog disables them.
struct FieldLocks {
    bool server = false;
    bool service = false;
    bool login = false;
    bool proxy = false;
};

// The fields the dialog can send the user to, in the order it looks for an empty one.
enum class ConnectField { None, Server, Login, Password, Service };

class ConnectState {
public:
    static constexpr int32_t kNoLanguage = std::numeric_limits<int32_t>::min();

    void Take(StartValues values);

    // Index of the profile with exactly that name; -1 when there is none (or the name is empty).
    int FindProfile(const wxString& name) const;
    // `current` becomes a copy of that profile; false when there is none.
    [[nodiscard]] bool SelectProfile(const wxString& name);
    // The command line fixed a value: the profile selection is locked and nothing is persisted.
    void Lock();
    // Takes the connection options of the command line; false means the agent must not connect.
    // A server that cannot be one leaves the reason in `optionError`, for the user.
    [[nodiscard]] bool ApplyOptions(const AgentOptions& options, FieldLocks& locks);
    // The language to store: one the command line chose is in force for this start only.
    int32_t LanguageToStore() const;

    // Appends a copy of `current` named `name`; false (nothing changes) when that name exists.
    bool AddProfile(const wxString& name);
    // The profile at `index` is replaced by a copy of `current` under the profile's name.
    void ReplaceProfile(int index);
    void RemoveProfile(int index);

    // Server, authentication and proxy of a record, one per line, in the user's language.
    static wxString Summary(const ProfileRecord& record);
    // Why the record cannot be applied; empty when it can.
    static wxString MissingParameter(const ProfileRecord& record);
    static ConnectField FirstEmptyField(const wxString& server, const wxString& login, const wxString& password,
                                        const wxString& service);

    int32_t languageId = 0;
    // As read at start, and as the command line chose it (kNoLanguage when it chose none).
    int32_t storedLanguageId = 0;
    int32_t commandLineLanguageId = kNoLanguage;
    wxString currentProfileName;
    ProfileRecord current;
    ProfileList profiles;
    bool lockSelection = false;
    bool dontPersist = false;
    bool autoConnect = false;
    wxString optionError;
    // The user and password of a proxy URL (command line or proxy field): kept out of the
    // record, which is stored, and given to the connection as if typed when the proxy asked.
    ProxyAddress proxyCredentials;
    // Why the dialog is shown although a link gave all a connection needs; empty otherwise.
    wxString linkNotice;

    // A manual proxy written as a URL leaves only "host:port" in the record, its credentials
    // in `proxyCredentials`; false (the text unchanged) when it names no usable proxy.
    [[nodiscard]] bool SeparateProxyCredentials(wxString* reason);

private:
    [[nodiscard]] bool ApplyServerOption(const wxString& server);
    [[nodiscard]] bool ApplyProxyOption(const wxString& proxy);
    // A link chose the server or the Kerberos service, and the service is not the server's:
    // the ticket would go to whoever holds that server's certificate, so the user decides.
    void KeepTicketFromStrangers(const AgentOptions& options, FieldLocks& locks);
};
