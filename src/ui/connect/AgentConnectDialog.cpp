// SPDX-License-Identifier: MIT
#include "ui/connect/AgentConnectDialog.h"

#include "base/Log.h"
#include "net/ProxySettings.h"
#include "settings/AgentSettings.h"
#include "ui/connect/ProfileStore.h"

#include <wx/intl.h>

AgentConnectDialog::AgentConnectDialog()
{
    InitValues();
}

void AgentConnectDialog::InitValues()
{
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
    const wxString missing = ConnectState::MissingParameter(record);
    if (!missing.empty()) {
        WrongParameters(missing);
        return false;
    }
    AgentSettings& settings = *AgentSettings::Get();
    if (record.IsKerberosForm())
        settings.SetKerberos(record.service);
    else
        settings.SetPasswordLogin(record.user, record.password);
    settings.SetServer(record.server);
    const wxString proxy = record.proxyMode == ProfileRecord::kProxyManual ? record.proxyText : wxString();
    if (!ProxySettings::Get().SetProxy(record.proxyMode, proxy)) {
        wxString reason;
        ProxySettings::CheckHostPort(proxy, &reason);
        WrongParameters(_("Invalid proxy server: ") + reason);
        return false;
    }
    ProfileStore store(settings);
    store.SaveCurrentProfileName(record.name);
    store.SaveRecord(record, wxString());
    if (!settings.Flush())
        LogPrintf("the connection parameters could not be written");
    return true;
}
