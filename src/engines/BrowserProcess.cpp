// SPDX-License-Identifier: MIT
#include "engines/BrowserProcess.h"

#include "base/Log.h"
#include "engines/BrowserInstance.h"

namespace {

void LogEnd(long pid, int exitCode)
{
    LogPrintf("Browser process (%d) was finished with exit code %d", static_cast<int>(pid), exitCode);
}

}  // namespace

BrowserProcess::BrowserProcess(BrowserInstance* owner, long pid)
    : instance(owner), watch(pid, [this](long ended, int exitCode) { Ended(ended, exitCode); })
{
}

BrowserProcess::~BrowserProcess()
{
    // The watch gets a plain logging function here, so a child that outlives this object is still
    // logged without calling back into the destroyed object.
    watch.ReportEndTo(&LogEnd);
}

void BrowserProcess::Ended(long pid, int exitCode)
{
    LogEnd(pid, exitCode);
    if (instance == nullptr)
        return;
    // While this flag is set, IsDone stays false, so nothing the instance does during the report
    // can prune and destroy this object.
    reporting = true;
    instance->ProcessEnded(this, exitCode);
    reporting = false;
}
