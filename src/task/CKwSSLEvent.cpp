// SPDX-License-Identifier: MIT
#include "task/CKwSSLEvent.h"

#include <atomic>

namespace {

// Keeps the certificate review in an atomic and answers each certificate event through it. With no
// review installed, the answer is a refusal.
std::atomic<CertificateReview> certificateReview{nullptr};

}  // namespace

void SetCertificateReview(CertificateReview review)
{
    certificateReview = review;
}

CKwSSLEvent::CKwSSLEvent(CKwSSL* connection, bool* decisionOut) : connection(connection), decisionOut(decisionOut) {}

void CKwSSLEvent::Perform()
{
    const CertificateReview review = certificateReview;
    *decisionOut = review != nullptr && review(connection);
}
