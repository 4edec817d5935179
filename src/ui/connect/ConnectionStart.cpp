// SPDX-License-Identifier: MIT
#include "ui/connect/ConnectionStart.h"

#include "app/AgentOptions.h"
#include "ui/connect/CKwCnxDialog.h"

namespace {

class CnxDialogStart : public ConnectionStartDialog {
public:
    CnxDialogStart() : dialog(new CKwCnxDialog) {}
    ~CnxDialogStart() override { delete dialog; }

    bool ApplyOptions(AgentOptions& options) override { return dialog->ApplyOptions(options); }
    bool TryAutoConnect() override { return dialog->TryAutoConnect(); }
    int ShowModal() override { return dialog->ShowModal(); }

private:
    CKwCnxDialog* dialog;
};

}  // namespace

std::unique_ptr<ConnectionStartDialog> CreateConnectionStartDialog()
{
    return std::make_unique<CnxDialogStart>();
}
