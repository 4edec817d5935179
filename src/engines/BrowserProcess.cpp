// SPDX-License-Identifier: MIT
#include "engines/BrowserProcess.h"

#include "base/Log.h"
#include "engines/BrowserInstance.h"

BrowserProcess::~BrowserProcess()
{
    if (instance != nullptr)
        instance->ProcessEnded(this);
}

void BrowserProcess::OnTerminate(int pid, int status)
{
    LogPrintf("Browser process (%d) was finished with exit code %d", pid, status);
    if (instance != nullptr)
        instance->ProcessEnded(this);
    instance = nullptr;
    wxProcess::OnTerminate(pid, status);
}
