// SPDX-License-Identifier: MIT
// A program's answer on its way back. Dropping the object abandons the request: its callback is
// never called afterwards.
#pragma once

class PendingAnswer {
public:
    virtual ~PendingAnswer() = default;
};
