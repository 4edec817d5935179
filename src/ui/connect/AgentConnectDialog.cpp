// SPDX-License-Identifier: MIT
#include "ui/connect/AgentConnectDialog.h"

#include "base/Log.h"
#include "net/ProxyChoiceRules.h"
#include "settings/AgentSettings.h"
#include "settings/ProfileStore.h"

#include <wx/intl.h>

AgentConnectDialog::AgentConnectDialog()
{
    // Called here, after the base constructor has built the controls, so the stored values fill
    // them straight away.
    InitValues();
}

void AgentConnectDialog::InitValues()
{
    // The stored values must be in the state before the base class copies them into the controls
    // and picks the focus from them.
    ReadStartValues();
    ConnectDialog::InitValues();
}

void AgentConnectDialog::ReadStartValues()
{
    state.Take(ProfileStore(*AgentSettings::Get()).ReadStartValues());
}

void AgentConnectDialog::SaveProfiles()
{
    ProfileStore(*AgentSettings::Get()).SaveProfiles(state.profiles, state.LanguageToStore());
}

bool AgentConnectDialog::ApplyParameters(const ProfileRecord& record)
{
    // A missing parameter stops the run before any proxy is chosen; WrongParameters shows the
    // connection page and the message.
    const wxString missing = ConnectState::MissingParameter(record);
    if (!missing.empty()) {
        WrongParameters(missing);
        return false;
    }
    ConnectionParameters chosen = record.ToParameters();
    // Only a manual proxy passes its text on; for None and Automatic ChooseProxy gets an empty
    // address.
    const wxString proxy = record.proxyMode == ProxyMode::Manual ? record.proxyText : wxString();
    wxString reason;
    if (!ChooseProxy(chosen.proxy, record.proxyMode, proxy, record.server, &reason)) {
        WrongParameters(_("Invalid proxy server: ") + reason);
        return false;
    }
    // The credentials kept in the state are added only to a manual proxy.
    if (record.proxyMode == ProxyMode::Manual && state.proxyCredentials.HasCredentials())
        SetProxyCredentials(chosen.proxy, state.proxyCredentials.user, state.proxyCredentials.password);
    // Parameters changes only on success, so after a rejected record it still holds the last
    // accepted one.
    parameters = chosen;
    RememberChoice(record);
    return true;
}

// The settings store keeps the choice for the next start; the run itself takes the parameters.
void AgentConnectDialog::RememberChoice(const ProfileRecord& record)
{
    AgentSettings& settings = *AgentSettings::Get();
    ProfileStore store(settings);
    store.SaveCurrentProfileName(record.name);
    store.SaveRecord(record, wxString());
    // A failed write is only logged: the run still goes ahead with the parameters.
    if (!settings.Flush())
        LogPrintf("the connection parameters could not be written");
}
