// SPDX-License-Identifier: MIT
// Moves a password between a text field and a KwSensitiveValue. Clones share the target value.
#pragma once

#include <wx/validate.h>

class KwSensitiveValue;

class KwSensitiveValidator : public wxValidator {
public:
    explicit KwSensitiveValidator(KwSensitiveValue& target) : target(target) {}
    KwSensitiveValidator(const KwSensitiveValidator& other) : wxValidator(other), target(other.target) {}

    wxObject* Clone() const override { return new KwSensitiveValidator(*this); }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    bool Validate(wxWindow*) override { return true; }

private:
    KwSensitiveValue& target;
};
