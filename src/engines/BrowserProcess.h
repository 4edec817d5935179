// SPDX-License-Identifier: MIT
// Watches one started browser or engine program and tells its instance when it ends.
#pragma once

#include <wx/process.h>

class BrowserInstance;

class BrowserProcess : public wxProcess {
public:
    explicit BrowserProcess(BrowserInstance* owner) : instance(owner) {}
    ~BrowserProcess() override;

    // The framework deletes the object after this.
    void OnTerminate(int pid, int status) override;
    // The instance is going away; the child may outlive it.
    void Detach() { instance = nullptr; }

private:
    BrowserInstance* instance;
};
