// SPDX-License-Identifier: MIT
#include "TlsContext.h"

#include "TlsStream.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace devserver {

namespace {

// Used as the notAfter offset of the self-signed certificate: 365 × 24 × 3600 = 31,536,000 seconds
// after now.
constexpr long kSelfSignedValidDays = 365;

// Builds one X509v3 extension from its configuration text and appends it at the end of the
// certificate's extension list. Returns false when the text does not parse or the append fails.
// The extension object is freed here in both cases, because X509_add_ext keeps its own copy.
bool AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX v3{};
    // Issuer and subject are both this certificate, as it signs itself.
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

}  // namespace

TlsContext::~TlsContext()
{
    SSL_CTX_free(context_);
}

// Creates a server context that accepts TLS 1.2 or newer, with compression off. An empty certFile
// selects the self-signed certificate, and keyFile is then ignored. Otherwise the PEM chain and
// key are loaded and must match each other. On any failure, error holds the newest OpenSSL error
// text.
bool TlsContext::Init(const std::string& certFile, const std::string& keyFile, std::string& error)
{
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_) {
        error = TlsErrorText();
        return false;
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_options(context_, SSL_OP_NO_COMPRESSION);
    if (certFile.empty())
        return MakeSelfSigned(error);
    if (SSL_CTX_use_certificate_chain_file(context_, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1) {
        error = "cannot use " + certFile + " and " + keyFile + ": " + TlsErrorText();
        return false;
    }
    return true;
}

bool TlsContext::MakeSelfSigned(std::string& error)
{
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate) {
        error = TlsErrorText();
        return false;
    }
    X509* cert = certificate.get();
    // X.509 versions are zero-based, so 2 means version 3, which the extensions added below
    // require.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // The serial is 8 random bytes. Clearing the top bit keeps it positive when it is read as a
    // signed ASN.1 integer.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
    BN_free(number);
    // notBefore is one day in the past, so a client whose clock runs up to a day behind still sees
    // the certificate as valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), kSelfSignedValidDays * 24 * 3600);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Corvane development"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer name equals subject name, making the certificate self-issued as well as self-signed.
    X509_set_issuer_name(cert, name);
    // The subject alternative names cover both the host name and the loopback address. The key is
    // only installed in the context after signing has succeeded. Any failure in this chain stops
    // at the first failing step.
    if (!AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") ||
        !AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE") ||
        X509_sign(cert, key.get(), EVP_sha256()) == 0 || SSL_CTX_use_certificate(context_, cert) != 1 ||
        SSL_CTX_use_PrivateKey(context_, key.get()) != 1) {
        error = "cannot make a self-signed certificate: " + TlsErrorText();
        return false;
    }
    return true;
}

// Writes the context's certificate in PEM form to path, replacing any existing file. A file that
// cannot be opened or written sets error.
bool TlsContext::SaveCertificate(const std::string& path, std::string& error) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    const bool saved = file && PEM_write_X509(file, SSL_CTX_get0_certificate(context_)) == 1;
    if (file && std::fclose(file) != 0)
        return false;
    if (!saved)
        error = "cannot write the certificate to " + path;
    return saved;
}

std::string TlsContext::Fingerprint() const
{
    return FingerprintOf(SSL_CTX_get0_certificate(context_));
}

// Returns an empty string for a null certificate or a failed digest. Each byte is written without
// a leading zero, so bytes 0x0a, 0xff give "a:ff". group has room for two hex digits and the
// terminator.
std::string FingerprintOf(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha1(), digest, &length) != 1)
        return {};
    std::string text;
    char group[4];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(group, sizeof group, "%x", digest[i]);
        if (i > 0)
            text += ':';
        text += group;
    }
    return text;
}

}  // namespace devserver
