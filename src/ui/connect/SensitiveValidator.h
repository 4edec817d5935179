// SPDX-License-Identifier: MIT
// Moves a password between a text field and a SensitiveValue. Clones share the target value.
#pragma once

#include <wx/validate.h>

class SensitiveValue;

class SensitiveValidator : public wxValidator {
public:
    explicit SensitiveValidator(SensitiveValue& value) : target(value) {}
    SensitiveValidator(const SensitiveValidator& other) : wxValidator(other), target(other.target) {}

    wxObject* Clone() const override { return new SensitiveValidator(*this); }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    bool Validate(wxWindow*) override { return true; }

private:
    SensitiveValue& target;
};
