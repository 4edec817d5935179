// SPDX-License-Identifier: MIT
#include "support/TlsTestPeers.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Each poll waits at most this long, which bounds how long Run takes to notice stopping_.
constexpr int kAcceptPollMs = 50;
// Size of the single recv that takes the client's first bytes in the misbehaving modes; what it
// reads is discarded.
constexpr size_t kHelloBytes = 16384;
// The Content-Length of 11 matches the "Bad Request" body.
constexpr char kHttpError[] =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 11\r\n\r\nBad Request";
// A TLS 1.2 record holding the warning alert close_notify.
constexpr unsigned char kCloseNotifyRecord[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x01, 0x00};

std::shared_ptr<EVP_PKEY> NewKey()
{
    // Each certificate gets a fresh P-256 key; the shared_ptr frees it with EVP_PKEY_free when its
    // last copy goes.
    return std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer is passed so that an extension such as authorityKeyIdentifier "keyid" can read
    // the issuer's subject key identifier; for a self-signed certificate issuer and subject are
    // the same.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr)
        throw std::runtime_error("bad extension " + value);
    // X509_add_ext copies the extension, so the local one is freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

void SetRandomSerial(X509* certificate)
{
    unsigned char bytes[8];
    RAND_bytes(bytes, sizeof bytes);
    // Clearing the top bit keeps the 64-bit serial positive, since DER integers are signed.
    bytes[0] &= 0x7f;  // positive
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
}

// Signs with `issuerKey`; a null `issuer` makes the certificate self-signed.
TestCertificate Make(const CertificateRequest& request, bool authority, const TestCertificate* issuer)
{
    TestCertificate made;
    made.key = NewKey();
    made.certificate = std::shared_ptr<X509>(X509_new(), X509_free);
    X509* certificate = made.certificate.get();
    // Version value 2 means X.509 v3, which is needed for extensions.
    X509_set_version(certificate, 2);
    SetRandomSerial(certificate);
    // Both bounds are offsets in seconds from now, so negative values put them in the past; for
    // example, a negative validUntilSeconds gives a certificate that has already expired.
    X509_gmtime_adj(X509_getm_notBefore(certificate), request.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), request.validUntilSeconds);
    X509_set_pubkey(certificate, made.key.get());
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Corvane Tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0);
    // With no issuer the certificate's own subject becomes its issuer name.
    X509* issuerCertificate = issuer != nullptr ? issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    // Every certificate gets a subject key identifier, which the authority key identifier of the
    // certificates it issues refers to.
    AddExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (authority) {
        AddExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, issuerCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Builds "DNS:a,DNS:b" from the names; with no names the subjectAltName extension is left
        // out.
        std::string names;
        for (const std::string& dns : request.dnsNames)
            names += (names.empty() ? "DNS:" : ",DNS:") + dns;
        if (!names.empty())
            AddExtension(certificate, issuerCertificate, NID_subject_alt_name, names);
        AddExtension(certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
        // Only issued leaves get an authority key identifier; self-signed leaves carry none.
        if (issuer != nullptr)
            AddExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid");
    }
    // A self-signed certificate is signed with its own key.
    EVP_PKEY* signingKey = issuer != nullptr ? issuer->key.get() : made.key.get();
    if (X509_sign(certificate, signingKey, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign test certificate");
    return made;
}

}  // namespace

std::string TestCertificate::Pem() const
{
    // The PEM is written into a memory BIO and copied out before the BIO is freed, because data
    // points into the BIO's buffer.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate.get());
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string TestCertificate::Fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A SHA-1 digest of the encoded certificate, 20 bytes.
    X509_digest(certificate.get(), EVP_sha1(), digest, &length);
    std::string text;
    char group[4];
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte is printed in lowercase hex without zero padding, so 0x0a becomes "a"; group
        // has room for two digits and the terminator, and the groups are joined with colons.
        std::snprintf(group, sizeof group, "%x", digest[i]);
        text += (i == 0 ? "" : ":") + std::string(group);
    }
    return text;
}

TestAuthority::TestAuthority(const std::string& name)
{
    CertificateRequest request;
    request.commonName = name;
    // The root carries no DNS names; as an authority it would not get a subjectAltName from Make
    // anyway.
    request.dnsNames.clear();
    root_ = Make(request, true, nullptr);
}

TestCertificate TestAuthority::Issue(const CertificateRequest& request) const
{
    return Make(request, false, &root_);
}

void TestAuthority::WriteRoot(const std::string& path) const
{
    // The temporary stream writes the PEM and closes at the end of the statement.
    std::ofstream(path) << root_.Pem();
}

TestCertificate SelfSigned(const CertificateRequest& request)
{
    return Make(request, false, nullptr);
}

TlsTestServer::TlsTestServer(PeerBehaviour behaviour, const TestCertificate& certificate) : behaviour_(behaviour)
{
    // The certificate and key must be set in the context before the thread starts, since every TLS
    // accept in Handle uses it.
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, certificate.certificate.get());
    SSL_CTX_use_PrivateKey(ctx_, certificate.key.get());
    thread_ = std::thread([this] { Run(); });
}

TlsTestServer::~TlsTestServer()
{
    // Setting stopping_ ends Run's loop within one poll interval; shutting down the connection
    // being handled unblocks an SSL_read, recv or poll that would otherwise keep the thread from
    // being joined.
    stopping_ = true;
    // active_ is read once, so the value tested is the value shut down.
    const int active = active_;
    if (active >= 0)
        ::shutdown(active, SHUT_RDWR);
    thread_.join();
    // Connections the Silent mode kept open are closed only here, after the thread has ended.
    for (int fd : held_)
        ::close(fd);
    SSL_CTX_free(ctx_);
}

std::vector<std::string> TlsTestServer::ServerNames()
{
    std::lock_guard<std::mutex> hold(mutex_);
    return names_;
}

void TlsTestServer::Run()
{
    while (!stopping_) {
        pollfd waiting{listener_.Fd(), POLLIN, 0};
        // A timeout or error goes back to the loop condition, so stopping_ is checked at least
        // every kAcceptPollMs.
        if (poll(&waiting, 1, kAcceptPollMs) <= 0)
            continue;
        const int fd = listener_.Accept();
        if (fd < 0)
            continue;
        ++connections_;
        // Recorded so the destructor can shut the connection down while Handle is blocked on it;
        // connections are handled one at a time on this thread.
        active_ = fd;
        Handle(fd);
    }
}

void TlsTestServer::Handle(int fd)
{
    // Only these two modes complete a real handshake; CloseAfterHandshake shuts the session down
    // right after it.
    if (behaviour_ == PeerBehaviour::Serve || behaviour_ == PeerBehaviour::CloseAfterHandshake) {
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
            {
                std::lock_guard<std::mutex> hold(mutex_);
                // A client that sent no server name is recorded as an empty string.
                names_.push_back(name != nullptr ? name : "");
            }
            if (behaviour_ == PeerBehaviour::Serve)
                Serve(ssl);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        // Cleared before the close, so the destructor never shuts down a descriptor number that
        // may already be reused.
        active_ = -1;
        ::close(fd);
        return;
    }
    if (behaviour_ == PeerBehaviour::Silent) {
        // Silent keeps the connection open and never reads, so the client's bytes stay in the
        // receive queue where UnreadBytesAt finds them.
        held_.push_back(fd);
        return;
    }
    char hello[kHelloBytes];
    // The remaining modes first wait for the client's opening bytes, then react only if some
    // arrived.
    if (::recv(fd, hello, sizeof hello, 0) > 0) {
        if (behaviour_ == PeerBehaviour::AlertDuringHandshake)
            ::send(fd, kCloseNotifyRecord, sizeof kCloseNotifyRecord, MSG_NOSIGNAL);
        if (behaviour_ == PeerBehaviour::PlainHttp)
            ::send(fd, kHttpError, sizeof kHttpError - 1, MSG_NOSIGNAL);
        // SO_LINGER with a zero timeout makes the close below abort the connection with a reset
        // instead of a normal close.
        if (behaviour_ == PeerBehaviour::ResetDuringHandshake) {
            const linger abort{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    }
    if (behaviour_ == PeerBehaviour::AlertDuringHandshake || behaviour_ == PeerBehaviour::PlainHttp) {
        // Give the client time to read before the connection goes.
        pollfd waiting{fd, POLLIN, 0};
        // poll returns when the client sends more or closes, or after one second at most.
        poll(&waiting, 1, 1000);
    }
    active_ = -1;
    ::close(fd);
}

// Echoes every read back; a line "big N" is answered with N bytes of 'x' in one write.
void TlsTestServer::Serve(SSL* ssl)
{
    // A "big N" request must arrive within a single read of this buffer to be recognised.
    char buffer[16384];
    for (;;) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0)
            return;
        const std::string text(buffer, static_cast<size_t>(got));
        if (text.rfind("big ", 0) == 0) {
            // N is the number after "big "; "big 5" is answered with "xxxxx" in one SSL_write.
            const std::string reply(std::stoul(text.substr(4)), 'x');
            if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) <= 0)
                return;
        } else if (SSL_write(ssl, buffer, got) <= 0) {
            // A failed read or write, including the client closing, ends serving and leads to the
            // shutdown in Handle.
            return;
        }
    }
}
