// SPDX-License-Identifier: MIT
// The connection dialog of the agent: it starts from the stored profiles, saves them back, and
// applies the chosen parameters to the agent's settings and proxy settings.
#pragma once

#include "ui/connect/ConnectDialog.h"

class AgentConnectDialog : public ConnectDialog {
public:
    // Builds the dialog hidden and fills it from the settings store.
    AgentConnectDialog();

    bool ApplyParameters(const ProfileRecord& record) override;
    void SaveProfiles() override;
    void InitValues() override;

private:
    void ReadStartValues();
};
