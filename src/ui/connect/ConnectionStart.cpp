// SPDX-License-Identifier: MIT
#include "ui/connect/ConnectionStart.h"

#include "base/Log.h"
#include "settings/AgentOptions.h"
#include "ui/connect/AgentConnectDialog.h"

namespace {

// Wraps an AgentConnectDialog behind the ConnectionStartDialog interface; it owns the dialog,
// creating it with new and deleting it in the destructor.
class ConnectDialogForStart : public ConnectionStartDialog {
public:
    explicit ConnectDialogForStart(ConnectDialog::LanguageLoader loadLanguage) : dialog(new AgentConnectDialog)
    {
        dialog->SetLanguageLoader(std::move(loadLanguage));
    }
    ~ConnectDialogForStart() override { delete dialog; }

    bool ApplyOptions(AgentOptions& options) override { return dialog->ApplyOptions(options); }
    bool TryAutoConnect() override
    {
        // A log line is written only when the dialog is skipped.
        if (!dialog->TryAutoConnect())
            return false;
        LogPrintf("connecting without the connection dialog");
        return true;
    }
    void KeepPassword(const ConnectionParameters& previous) override { dialog->KeepPassword(previous); }
    int ShowModal() override
    {
        LogPrintf("connection dialog shown");
        return dialog->ShowModal();
    }
    ConnectionParameters Parameters() const override { return dialog->Parameters(); }

private:
    AgentConnectDialog* dialog;
};

}  // namespace

// The caller owns the result; the language loader is handed on to the dialog before any options
// are applied.
std::unique_ptr<ConnectionStartDialog> CreateConnectionStartDialog(ConnectDialog::LanguageLoader loadLanguage)
{
    return std::make_unique<ConnectDialogForStart>(std::move(loadLanguage));
}
