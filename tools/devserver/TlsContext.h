// SPDX-License-Identifier: MIT
// The server's TLS context: its certificate from files, or a self-signed one made at start
// for "localhost" and 127.0.0.1.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace devserver {

class TlsContext {
public:
    TlsContext() = default;
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    [[nodiscard]] bool Init(const std::string& certFile, const std::string& keyFile, std::string& error);
    [[nodiscard]] bool SaveCertificate(const std::string& path, std::string& error) const;
    SSL_CTX* Get() const { return context_; }
    // SHA-1 of the certificate's DER form, each byte as "%x", joined by ":" (the form the
    // agent stores for an accepted server).
    std::string Fingerprint() const;

private:
    [[nodiscard]] bool MakeSelfSigned(std::string& error);
    SSL_CTX* context_ = nullptr;
};

std::string FingerprintOf(X509* certificate);

}  // namespace devserver
