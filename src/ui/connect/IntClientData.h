// SPDX-License-Identifier: MIT
// One signed 32-bit number attached to an item of a choice control.
#pragma once

#include <wx/clntdata.h>

#include <cstdint>

class IntClientData : public wxClientData {
public:
    explicit IntClientData(int32_t number) : value(number) {}
    int32_t GetValue() const { return value; }

private:
    int32_t value;
};
