// SPDX-License-Identifier: MIT
// TLS peers made at test time: a throw-away certificate authority with the server
// certificates it issues, self-signed certificates, and a loopback server that plays one
// behaviour per connection in its own thread.
#pragma once

#include "support/Loopback.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TestCertificate {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> certificate;

    std::string Pem() const;
    // The SHA-1 fingerprint in the agent's stored form.
    std::string Fingerprint() const;
};

struct CertificateRequest {
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames = {"localhost"};
    long validFromSeconds = -3600;  // relative to now
    long validUntilSeconds = 86400;
};

class TestAuthority {
public:
    explicit TestAuthority(const std::string& name = "Corvane Test CA");
    const TestCertificate& Root() const { return root_; }
    TestCertificate Issue(const CertificateRequest& request) const;
    // Writes the root certificate as PEM, for SSL_CERT_FILE.
    void WriteRoot(const std::string& path) const;

private:
    TestCertificate root_;
};

TestCertificate SelfSigned(const CertificateRequest& request);

// What the server does with each accepted connection.
enum class PeerBehaviour {
    Serve,                  // handshake, then echo what it reads until the client closes
    CloseAfterHandshake,    // handshake, then a closure alert
    AlertDuringHandshake,   // reads the client's hello, answers with a closure alert
    ResetDuringHandshake,   // reads the client's hello, then drops the connection (RST)
    EofDuringHandshake,     // reads the client's hello, then closes (FIN)
    Silent,                 // accepts and never answers
    PlainHttp,              // answers the hello with an HTTP error page
};

class TlsTestServer {
public:
    TlsTestServer(PeerBehaviour behaviour, const TestCertificate& certificate);
    ~TlsTestServer();
    unsigned Port() const { return listener_.Port(); }
    // The server names the clients sent, in order (empty text when none was sent).
    std::vector<std::string> ServerNames();
    int Connections() const { return connections_; }

private:
    void Run();
    void Handle(int fd);
    void Serve(SSL* ssl);

    PeerBehaviour behaviour_;
    LoopbackListener listener_;
    SSL_CTX* ctx_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::atomic<int> active_{-1};
    std::vector<int> held_;
    std::thread thread_;
};
