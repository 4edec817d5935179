// SPDX-License-Identifier: MIT
// The connection dialog of the agent: it starts from the stored profiles, saves them back, and
// applies the chosen parameters to the agent's settings and proxy settings.
#pragma once

#include "settings/ConnectionParameters.h"
#include "ui/connect/ConnectDialog.h"

class AgentConnectDialog : public ConnectDialog {
public:
    // Builds the dialog hidden and fills it from the settings store.
    AgentConnectDialog();

    bool ApplyParameters(const ProfileRecord& record) override;
    void SaveProfiles() override;
    void InitValues() override;

    // What ApplyParameters made of the record it accepted last.
    const ConnectionParameters& Parameters() const { return parameters; }

private:
    void ReadStartValues();
    void RememberChoice(const ProfileRecord& record);

    ConnectionParameters parameters;
};
