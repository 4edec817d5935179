// SPDX-License-Identifier: MIT
#include "ChannelProbe.h"

#include "net/RunContext.h"
#include "net/TlsChannel.h"

bool ReviewChannelWithoutSession(RunContext* task)
{
    TlsChannel channel(task);
    return task->AskCertificateDecision(channel);
}
