// SPDX-License-Identifier: MIT
#include "support/DevServerHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// How long the constructor waits for the server to report its port.
constexpr double kStartSeconds = 30;

// A missing file reads as empty, so polling before the server has written anything is harmless.
std::string ReadWhole(const std::string& path)
{
    return Exists(path) ? ReadFile(path) : std::string();
}

}  // namespace

// Creates content/ and content/packages, then writes the document as config.json, a 5000-byte
// package and users.json with two users.
DemoContent::DemoContent(const TempDir& dir) : directory(dir / "content")
{
    std::filesystem::create_directories(directory + "/packages");
    document = "{\"packages\": {}, \"configs\": {\"one\": {\"name\": \"One\", \"env\": {\"TN_ENGINE_TYPE\": \"w\"}}}}\n";
    // The package bytes follow (i * 131) % 256, a fixed non-text pattern; for example, i = 2 gives
    // 262 % 256 = 6.
    for (int i = 0; i < 5000; ++i)
        package += static_cast<char>((i * 131) % 256);
    WriteFile(directory + "/config.json", document);
    WriteFile(directory + "/packages/tools kit.zip", package);
    WriteFile(directory + "/users.json",
              R"({"ann smith": {"password": "it's secret"},
                  "bob": {"password": "pw", "challenges": [{"prompt": "First code?", "answer": "111"},
                                                           {"prompt": "Second code?", "answer": "2 2"}]}})");
}

// Prepends the program and "--port 0" to the caller's arguments, then polls the output file until
// a "port " line is seen or the process has exited; Started() tells the two apart.
DevServer::DevServer(const TempDir& dir, std::vector<std::string> args) : outputFile_(dir / "devserver.out")
{
    args.insert(args.begin(), {BuiltProgram("corvane-devserver"), "--port", "0"});
    process_ = std::make_unique<BackgroundProcess>(args, std::map<std::string, std::string>{}, outputFile_);
    WaitFor("devserver port", kStartSeconds, [&] {
        std::istringstream lines(ReadWhole(outputFile_));
        std::string line;
        while (std::getline(lines, line)) {
            // Every poll rereads the whole file, so a later line with the same prefix replaces an
            // earlier value; the fingerprint is the text after the 12-character prefix.
            if (line.rfind("fingerprint ", 0) == 0)
                fingerprint_ = line.substr(12);
            if (line.rfind("port ", 0) == 0)
                port_ = std::stoi(line.substr(5));
        }
        return port_ > 0 || !process_->Running();
    });
}

DevServer::~DevServer() = default;

std::string DevServer::Output() const
{
    return ReadWhole(outputFile_);
}

ProcessResult DevServer::Stop()
{
    return process_->Stop(SIGTERM);
}

TlsClient::TlsClient(int port)
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return;
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd_);
    SSL_set_tlsext_host_name(ssl, "localhost");
    // Only a completed handshake keeps the SSL object; otherwise it is freed and Connected() stays
    // false.
    if (SSL_connect(ssl) == 1)
        ssl_ = ssl;
    else
        SSL_free(ssl);
}

// OpenSSL's free functions accept null, so this also works after a failed connect or handshake.
TlsClient::~TlsClient()
{
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    if (fd_ >= 0)
        close(fd_);
}

// Succeeds only when a single write takes every byte.
bool TlsClient::Send(const std::string& bytes)
{
    size_t written = 0;
    return ssl_ && SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1 && written == bytes.size();
}

// Appends up to 16 KiB to the buffer. Any failed read, including a clean close by the server, sets
// closed_ for good, so later calls return at once.
bool TlsClient::Fill()
{
    char chunk[16384];
    size_t got = 0;
    if (!ssl_ || closed_ || SSL_read_ex(ssl_, chunk, sizeof chunk, &got) != 1) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, got);
    return true;
}

// Reads until the buffer holds an LF; if the connection ends first, it returns empty text and
// leaves the partial line in buffer_. An empty line also comes back empty, so Closed() tells the
// two cases apart.
std::string TlsClient::ReadLine()
{
    size_t lf;
    while ((lf = buffer_.find('\n')) == std::string::npos)
        if (!Fill())
            return {};
    std::string line = buffer_.substr(0, lf);
    buffer_.erase(0, lf + 1);
    return line;
}

// Returns fewer than `count` bytes when the connection ended first.
std::string TlsClient::ReadBytes(size_t count)
{
    while (buffer_.size() < count)
        if (!Fill())
            break;
    std::string bytes = buffer_.substr(0, count);
    buffer_.erase(0, bytes.size());
    return bytes;
}

// Reads until the connection closes, then hands over the whole buffer and leaves it empty.
std::string TlsClient::ReadToEnd()
{
    while (Fill()) {
    }
    std::string rest;
    rest.swap(buffer_);
    return rest;
}

// SHA-1 of the peer certificate as lower-case hex bytes joined by ':'. "%x" gives no leading zero,
// so the byte 0x0a becomes "a". The result is meant to compare with the server's own fingerprint
// line.
std::string TlsClient::PeerFingerprint() const
{
    X509* cert = SSL_get1_peer_certificate(ssl_);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(cert, EVP_sha1(), digest, &length);
    X509_free(cert);
    std::string text;
    char group[4];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(group, sizeof group, "%x", digest[i]);
        text += (i ? ":" : "") + std::string(group);
    }
    return text;
}

// A reply starting with '>' announces a data block: its byte count follows ('>5000' means 5000
// bytes), then an empty line, and then the status line, which is returned. If the data block is
// not followed by an empty line, a marker text is returned instead.
std::string TlsClient::Command(const std::string& line, std::string* data)
{
    if (!Send(line + "\n"))
        return "(send failed)";
    std::string reply = ReadLine();
    if (!reply.empty() && reply[0] == '>') {
        const std::string bytes = ReadBytes(std::stoul(reply.substr(1)));
        if (data)
            *data = bytes;
        if (ReadLine() != "")
            return "(no empty line after data)";
        reply = ReadLine();
    }
    return reply;
}
