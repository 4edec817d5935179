// SPDX-License-Identifier: MIT
// What the agent shows and stores of a server certificate: printed names, validity, serial
// and the SHA-1 fingerprint in the stored form. The certificate comes from the server, so
// every field is built defensively from whatever the library parsed.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstddef>

struct CertificateInfo {
    // The peer certificate of `session`, which must outlive the info; every text stays empty
    // without one.
    explicit CertificateInfo(SSL* session);
    // A certificate the caller keeps alive; `peerChain` (may be null) holds the certificates the
    // peer sent with it.
    CertificateInfo(X509* peerCertificate, STACK_OF(X509) * peerChain);

    wxString subject;
    wxString issuer;
    wxString notBefore;  // as the library prints it, in English and GMT
    wxString notAfter;
    // The same moments, for showing them in the user's language and time zone; invalid when
    // the certificate's time does not parse.
    wxDateTime validFrom;
    wxDateTime validUntil;
    wxString serial;
    wxString fingerprint;        // SHA-1, the stored form
    wxString sha256Fingerprint;  // for the user to compare; upper-case pairs as tools print it
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;

private:
    void Fill();
};

// Every byte as "%x" (lower case, no leading zero), joined by ':'.
wxString HexGroups(const unsigned char* bytes, size_t length);
