// SPDX-License-Identifier: MIT
#include "ChannelProbe.h"

#include "net/TlsChannel.h"
#include "net/RunContext.h"

bool ReviewChannelWithoutSession(RunContext* task)
{
    TlsChannel channel(task);
    return task->AskCertificateDecision(channel);
}
