// SPDX-License-Identifier: MIT
#include "net/RunContext.h"

#include "net/CertificateTrust.h"

// With no user behind this context, the same decision a channel outside any task gets.
bool RunContext::AskCertificateDecision(TlsChannel& channel)
{
    return DecideCertificateWithoutUser(channel);
}
