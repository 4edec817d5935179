// SPDX-License-Identifier: MIT
#include "ChannelProbe.h"

#include "net/CKwSSL.h"
#include "net/CertificateReviewRoute.h"

bool ReviewChannelWithoutSession(IConnectionTask* task)
{
    CKwSSL channel(task);
    return AskCertificateReview(task, &channel);
}
