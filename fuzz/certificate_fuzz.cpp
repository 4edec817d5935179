// SPDX-License-Identifier: MIT
// A server certificate arrives from outside: whatever the library parses from DER or PEM
// bytes is printed for the review dialog and fingerprinted without fault, and the fingerprint
// keeps the stored form the trust check compares.
#include "net/CertificateInfo.h"
#include "net/CertificateReviewContent.h"
#include "net/ServerFingerprints.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdint>

namespace {

constexpr size_t kSha1Groups = 20;

void Exercise(X509* certificate)
{
    if (certificate == nullptr)
        return;
    const CertificateInfo info(certificate, nullptr);
    if (!info.fingerprint.empty()) {
        if (static_cast<size_t>(info.fingerprint.Freq(':')) != kSha1Groups - 1)
            __builtin_trap();
        if (!ServerFingerprints::Contains(info.fingerprint, info.fingerprint))
            __builtin_trap();
        // Shown as "AB:CD:..." (three characters a byte, the last without its colon).
        if (ServerFingerprints::ShownForm(info.fingerprint).length() != kSha1Groups * 3 - 1)
            __builtin_trap();
    }
    // The review as it would be shown, unknown and changed.
    const CertificateReviewContent unknown(info, "server.example:8443", wxString(), false);
    const CertificateReviewContent changed(info, "server.example", info.subject + ";" + info.serial, true);
    (void)ServerFingerprints::ShownForm(info.subject);
    (void)ServerFingerprints::ShownForm(info.serial);
    if (unknown.rows.empty() || changed.rows.size() < unknown.rows.size())
        __builtin_trap();
    X509_free(certificate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    const unsigned char* cursor = data;
    Exercise(d2i_X509(nullptr, &cursor, static_cast<long>(size)));
    BIO* bio = BIO_new_mem_buf(data, static_cast<int>(size));
    Exercise(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return 0;
}
