// SPDX-License-Identifier: MIT
#include "ui/connect/KwSensitiveValidator.h"

#include "app/KwSensitiveValue.h"

#include <wx/textctrl.h>

bool KwSensitiveValidator::TransferToWindow()
{
    auto* field = wxDynamicCast(GetWindow(), wxTextCtrl);
    // Only text fields are supported, and any other window makes the transfer report failure.
    if (field == nullptr)
        return false;
    // ChangeValue sets the text without sending a text-changed event, unlike SetValue.
    field->ChangeValue(target.ToText());
    return true;
}

bool KwSensitiveValidator::TransferFromWindow()
{
    auto* field = wxDynamicCast(GetWindow(), wxTextCtrl);
    if (field == nullptr)
        return false;
    target.SetText(field->GetValue());
    return true;
}
