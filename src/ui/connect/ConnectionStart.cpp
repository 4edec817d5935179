// SPDX-License-Identifier: MIT
#include "ui/connect/ConnectionStart.h"

#include "app/AgentOptions.h"
#include "app/Log.h"
#include "ui/connect/CKwCnxDialog.h"

namespace {

class CnxDialogStart : public ConnectionStartDialog {
public:
    CnxDialogStart() : dialog(new CKwCnxDialog) {}
    ~CnxDialogStart() override { delete dialog; }

    bool ApplyOptions(AgentOptions& options) override { return dialog->ApplyOptions(options); }
    bool TryAutoConnect() override
    {
        if (!dialog->TryAutoConnect())
            return false;
        LogPrintf("connecting without the connection dialog");
        return true;
    }
    int ShowModal() override
    {
        LogPrintf("connection dialog shown");
        return dialog->ShowModal();
    }

private:
    CKwCnxDialog* dialog;
};

}  // namespace

std::unique_ptr<ConnectionStartDialog> CreateConnectionStartDialog()
{
    return std::make_unique<CnxDialogStart>();
}
