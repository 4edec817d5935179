// SPDX-License-Identifier: MIT
#include "ui/connect/SensitiveValidator.h"

#include "base/SensitiveValue.h"

#include <wx/textctrl.h>

bool SensitiveValidator::TransferToWindow()
{
    auto* field = wxDynamicCast(GetWindow(), wxTextCtrl);
    // Fails for any window that is not a text field, so the dialog's transfer reports failure.
    if (field == nullptr)
        return false;
    // ChangeValue sets the text without sending a text-changed event.
    field->ChangeValue(target.ToText());
    return true;
}

bool SensitiveValidator::TransferFromWindow()
{
    auto* field = wxDynamicCast(GetWindow(), wxTextCtrl);
    if (field == nullptr)
        return false;
    // Writes through the shared reference, so every clone's target gets the new password.
    target.SetText(field->GetValue());
    return true;
}
