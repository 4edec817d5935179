// SPDX-License-Identifier: MIT
// The real corvane-devserver started for a test, and a small in-process TLS client that
// speaks to it byte for byte.
#pragma once

#include "support/Process.h"
#include "support/TempDir.h"

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

// A content directory with a document, one package and two users (one with challenges).
struct DemoContent {
    explicit DemoContent(const TempDir& dir);
    std::string directory;
    std::string document;
    std::string package;  // bytes of packages/tools kit.zip
};

class DevServer {
public:
    DevServer(const TempDir& dir, std::vector<std::string> args);
    ~DevServer();
    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    const std::string& Fingerprint() const { return fingerprint_; }
    std::string Output() const;
    ProcessResult Stop();

private:
    std::string outputFile_;
    std::unique_ptr<BackgroundProcess> process_;
    int port_ = 0;
    std::string fingerprint_;
};

class TlsClient {
public:
    explicit TlsClient(int port);
    ~TlsClient();
    bool Connected() const { return ssl_ != nullptr; }
    bool Send(const std::string& bytes);
    // A line without its LF; empty with `closed` set when the server ended the connection.
    std::string ReadLine();
    std::string ReadBytes(size_t count);
    // Everything until the server closes the connection.
    std::string ReadToEnd();
    bool Closed() const { return closed_; }
    std::string PeerFingerprint() const;
    // One command and its status line (data blocks are returned through `data`).
    std::string Command(const std::string& line, std::string* data = nullptr);

private:
    bool Fill();
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};
