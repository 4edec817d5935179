// SPDX-License-Identifier: MIT
#include "ui/connect/IConnectDialog.h"

#include "app/kwapp.h"

IConnectDialog::IConnectDialog()
{
    if (kwapp* app = TheAgentApp())
        app->SetConnectionDialog(this);
}

IConnectDialog::~IConnectDialog()
{
    kwapp* app = TheAgentApp();
    // The registration is cleared only if it still points here, so a newer dialog's registration
    // survives this destructor.
    if (app != nullptr && app->ConnectionDialog() == this)
        app->SetConnectionDialog(nullptr);
}
