// SPDX-License-Identifier: MIT
// One 256 MB package downloaded from the development server, side by side with
// `openssl s_client` fetching the same bytes from the same server in the same run:
//   bench-download [WORK_DIR]   (default: bench-download-work beside the program)
// Our side does what a configuration run does for one missing package file: it connects with
// the server's fingerprint already stored, greets the server and downloads the file into the
// shared cache through DownloadPackageFile, progress armed. The reference pipes the same
// commands through s_client into a file on the same disk. The sides alternate; the best time
// of each counts, and both received files are checked byte for byte through their SHA1.
// A third side is the floor of this machine: a minimal reader written for the benchmark with the
// agent's TLS settings, SSL_read into a 64 KiB buffer and write to the file, nothing else.
// A second line measures waiting: a small package whose reply the server trickles one byte
// every 100 ms, and the processor time each side spends on it (it should stay near zero: a
// wait that spins shows here).
#include "common/BenchFiles.h"
#include "common/BenchRow.h"
#include "common/BenchWait.h"
#include "common/LoopbackTlsClient.h"
#include "config/PackageFile.h"
#include "net/RunContext.h"
#include "net/CertificateInfo.h"
#include "protocol/MemorySink.h"
#include "protocol/PackageDownload.h"
#include "protocol/ProtocolClient.h"
#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"

#include <wx/init.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int kRuns = 5;
constexpr size_t kReaderBufferBytes = size_t{64} << 10;
constexpr uint64_t kPackageBytes = uint64_t{256} << 20;
constexpr size_t kIoChunkBytes = size_t{1} << 20;
constexpr uint64_t kPackageSeed = 0x5eed2024;
constexpr double kServerStartSeconds = 30;
constexpr auto kServerPollInterval = std::chrono::milliseconds(20);
constexpr char kPackageId[] = "bench-large";
constexpr char kPackageFile[] = "bench-large.bin";
constexpr char kTrickledFile[] = "bench-trickle.bin";
constexpr char kTrickledBytes[] = "0123456789";
constexpr char kTrickleFault[] = "GET PACKAGE bench-trickle.bin=trickle:100";

using bench::Clock;
using bench::ReadWhole;
using bench::WriteWhole;

// SHA1 of a byte stream, as the server writes it in its status line: lower-case hex.
class Sha1 {
public:
    Sha1() : context(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr); }
    void Update(const void* data, size_t length) { EVP_DigestUpdate(context.get(), data, length); }
    std::string Hex()
    {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context.get(), value, &length);
        std::string text;
        char pair[3];
        for (unsigned int i = 0; i < length; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", value[i]);
            text += pair;
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context;
};

// SHA1 of `count` bytes of `path` from `offset`; empty when the file holds fewer.
std::string FileSha1(const fs::path& path, uint64_t offset, uint64_t count)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> chunk(kIoChunkBytes);
    Sha1 digest;
    while (count > 0 && file) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count, chunk.size()));
        if (!file.read(chunk.data(), static_cast<std::streamsize>(want)))
            return {};
        digest.Update(chunk.data(), want);
        count -= want;
    }
    return count == 0 ? digest.Hex() : std::string();
}

// Random bytes from a fixed seed: the same package on every run, and nothing to compress.
std::string WritePackage(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(kPackageSeed);
    std::vector<uint64_t> chunk(kIoChunkBytes / sizeof(uint64_t));
    Sha1 digest;
    for (uint64_t written = 0; written < kPackageBytes; written += kIoChunkBytes) {
        for (uint64_t& word : chunk)
            word = random();
        digest.Update(chunk.data(), kIoChunkBytes);
        file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(kIoChunkBytes));
    }
    return file.good() ? digest.Hex() : std::string();
}

// The content directory in the demo's layout: the document naming the package with its size
// and SHA1, the package itself, and the users (not asked for under --no-auth). Returns the
// package's SHA1, empty on failure. A package of the right size from an earlier run is kept.
std::string MakeContent(const fs::path& content)
{
    const fs::path package = content / "packages" / kPackageFile;
    std::error_code error;
    const bool reusable = fs::file_size(package, error) == kPackageBytes && !error;
    const std::string sha1 = reusable ? FileSha1(package, 0, kPackageBytes) : WritePackage(package);
    if (sha1.empty())
        return {};
    WriteWhole(content / "config.json",
               std::string(R"({
  "packages": {
    ")") + kPackageId + R"(": {"name": "Benchmark package", "file": ")" + kPackageFile + R"(", "sha1": ")" + sha1 +
                   R"(", "size": )" + std::to_string(kPackageBytes) + R"(}
  },
  "configs": {
    "bench": {"name": "Benchmark", "packages": [")" + kPackageId + R"("], "env": {"TN_ENGINE_TYPE": "worker"}}
  }
}
)");
    WriteWhole(content / "users.json", R"({"bench": {"password": "bench"}})" "\n");
    WriteWhole(content / "packages" / kTrickledFile, kTrickledBytes);
    return sha1;
}

// A program run to its end with its standard streams on files; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments, const fs::path& input, const fs::path& output,
                const fs::path& errors, pid_t* started = nullptr, rusage* usage = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    if (started != nullptr) {
        *started = pid;
        return true;
    }
    int status = 0;
    rusage ignored{};
    return wait4(pid, &status, 0, usage != nullptr ? usage : &ignored) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// corvane-devserver on the content directory for the whole run; it tells its port and the
// fingerprint of its certificate on standard output once it listens.
class DevServer {
public:
    DevServer(const std::string& program, const fs::path& content, const fs::path& work)
        : outputPath(work / "devserver.out")
    {
        if (!RunProgram({program, "--no-auth", "--port", "0", "--content", content.string(), "--fault", kTrickleFault},
                        "/dev/null", outputPath, work / "devserver.log", &pid))
            return;
        bench::WaitUntil(kServerStartSeconds, [&] {
            ReadAnnouncement();
            return port != 0 || !Running();
        }, kServerPollInterval);
    }
    ~DevServer()
    {
        if (pid > 0 && kill(pid, SIGTERM) == 0)
            waitpid(pid, nullptr, 0);
    }
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    int Port() const { return port; }
    const std::string& Fingerprint() const { return fingerprint; }

private:
    bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    void ReadAnnouncement()
    {
        const std::string text = ReadWhole(outputPath);
        // Only whole lines: the port may still be half written.
        std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("fingerprint ", 0) == 0)
                fingerprint = line.substr(12);
            else if (line.rfind("port ", 0) == 0)
                port = std::stoi(line.substr(5));
        }
    }

    fs::path outputPath;
    pid_t pid = 0;
    int port = 0;
    std::string fingerprint;
};

// The connection's task in a benchmark: never cancelled; a failure is printed.
class BenchTask : public RunContext {
public:
    bool IsCancelled() override { return false; }
    void ReportFailure(ErrorClass errorClass, const wxString& text) override
    {
        std::fprintf(stderr, "error class %d: %s\n", static_cast<int>(errorClass), text.utf8_str().data());
    }
    void SetStep(RunStep) override {}
    void RequestProxyCredentials(const wxString&) override {}
    // The byte progress of a download is only counted.
    void SetProgress(int) override { ++progressReports; }
    // Only the development server's certificate, as the agent with its fingerprint stored.
    bool AskCertificateDecision(TlsChannel& channel) override
    {
        return CertificateInfo(channel.Session()).fingerprint.utf8_string() == fingerprint;
    }

    std::string fingerprint;
    int progressReports = 0;
};

// The protocol version and cipher the session agreed on, to compare with s_client's.
std::string SessionParameters(SSL* session)
{
    return std::string("Protocol version: ") + SSL_get_version(session) + ", Ciphersuite: " + SSL_get_cipher_name(session);
}

bool DownloadOurs(const wxString& server, const std::string& fingerprint, const PackageFile& file,
                  std::string& parameters)
{
    BenchTask task;
    task.fingerprint = fingerprint;
    ProtocolClient proto(&task);
    if (!proto.Connect(server) || !proto.Hello())
        return false;
    parameters = SessionParameters(proto.Session());
    proto.EnableProgress(true);
    proto.StartProgress(file.size);
    const bool downloaded = DownloadPackageFile(proto, file);
    proto.EnableProgress(false);
    if (!downloaded)
        return false;
    (void)proto.Quit();
    proto.Disconnect();
    // 0 % to 100 %: a report per percent, not per chunk.
    if (task.progressReports != 101)
        std::fprintf(stderr, "ours: %d progress reports instead of 101\n", task.progressReports);
    return task.progressReports == 101;
}

// The cached file and its digest file as a configuration run leaves them.
bool CheckOurs(const PackageFile& file)
{
    const fs::path path(file.localPath.utf8_string());
    std::error_code error;
    const bool bytes = fs::file_size(path, error) == kPackageBytes && !error &&
                       FileSha1(path, 0, kPackageBytes) == file.sha1.utf8_string();
    const bool digest = ReadWhole(path.string() + ".digest") == "SHA1:" + file.sha1.utf8_string();
    if (!bytes || !digest)
        std::fprintf(stderr, "ours: the cached file or its digest file is wrong\n");
    return bytes && digest;
}

// What s_client's -brief summary says about the session, on its standard error.
std::string OpensslParameters(const fs::path& errors)
{
    std::istringstream lines(ReadWhole(errors));
    std::string line;
    std::string version;
    while (std::getline(lines, line)) {
        if (line.rfind("Protocol version: ", 0) == 0)
            version = line;
        else if (line.rfind("Ciphersuite: ", 0) == 0)
            return version + ", " + line;
    }
    return "unknown (see " + errors.string() + ")";
}

// s_client's output is the server's whole side of the session: HELLO's status, the input-data
// block with the package, GET's status, QUIT's status.
bool CheckOpenssl(const fs::path& output, const std::string& sha1)
{
    std::ifstream file(output, std::ios::binary);
    std::string line;
    uint64_t offset = 0;
    while (std::getline(file, line) && line.rfind('>', 0) != 0)
        offset += line.size() + 1;
    offset += line.size() + 1;
    // Appended rather than added to a literal: GCC 12 warns wrongly about the latter.
    std::string expectedSize(">");
    expectedSize += std::to_string(kPackageBytes);
    const std::string expectedEnd = "\n+208 " + sha1 + "\n";
    std::string end(expectedEnd.size(), '\0');
    file.seekg(static_cast<std::streamoff>(offset + kPackageBytes));
    const bool ok = line == expectedSize && file.read(end.data(), static_cast<std::streamsize>(end.size())) &&
                    end == expectedEnd && FileSha1(output, offset, kPackageBytes) == sha1;
    if (!ok)
        std::fprintf(stderr, "openssl: the received bytes are wrong (see %s)\n", output.c_str());
    return ok;
}

// The minimal reader: a TLS session with the agent's settings (TLS 1.2 at least, compression off,
// no verification), the commands sent at once as s_client sends them, then SSL_read into a
// 64 KiB buffer and the package's bytes written to `output` as they come. It expects the
// HELLO status line, then the input-data block (">SIZE" line, SIZE bytes), then reads to the end.
bool DownloadMinimal(int port, const fs::path& output)
{
    const bench::LoopbackTlsClient client(port);
    SSL* session = client.Session();
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = file >= 0 && client.Connected();
    const std::string commands = std::string("HELLO KW/1.0 bench\nGET PACKAGE ") + kPackageFile + "\nQUIT\n";
    ok = ok && SSL_write(session, commands.data(), static_cast<int>(commands.size())) > 0;
    std::vector<char> buffer(kReaderBufferBytes);
    std::string head;          // the lines before the block, until its size is known
    uint64_t remaining = 0;    // bytes of the block still to write
    bool inBlock = false;
    uint64_t written = 0;
    while (ok) {
        const int got = SSL_read(session, buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0)
            break;
        const char* data = buffer.data();
        size_t length = static_cast<size_t>(got);
        if (!inBlock && written == 0) {
            head.append(data, length);
            const size_t mark = head.find("\n>");
            const size_t end = mark == std::string::npos ? mark : head.find('\n', mark + 2);
            if (end == std::string::npos)
                continue;
            remaining = std::stoull(head.substr(mark + 2, end - mark - 2));
            inBlock = true;
            data = head.data() + end + 1;
            length = head.size() - end - 1;
        }
        if (inBlock) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(remaining, length));
            ok = write(file, data, part) == static_cast<ssize_t>(part);
            remaining -= part;
            written += part;
            inBlock = remaining > 0;
        }
    }
    if (file >= 0)
        ok = close(file) == 0 && ok;
    return ok && written == kPackageBytes;
}

// Each side starts with the other's written bytes on the disk, not in dirty pages.
double Seconds(const std::function<bool()>& work)
{
    ::sync();
    const auto start = Clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CpuSeconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Our processor time for the trickled package, or -1 when the download failed.
double TrickledOurs(const wxString& server, const std::string& fingerprint)
{
    BenchTask task;
    task.fingerprint = fingerprint;
    ProtocolClient proto(&task);
    if (!proto.Connect(server) || !proto.Hello())
        return -1;
    wxMemoryBuffer bytes;
    MemorySink sink(bytes);
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_SELF, &before);
    const bool received = proto.GetToStream(wxString("PACKAGE ") + kTrickledFile, sink, nullptr);
    getrusage(RUSAGE_SELF, &after);
    (void)proto.Quit();
    proto.Disconnect();
    const bool right = received && std::string(static_cast<const char*>(bytes.GetData()), bytes.GetDataLen()) ==
                                       kTrickledBytes;
    return right ? CpuSeconds(after) - CpuSeconds(before) : -1;
}

// s_client's processor time for the same, its handshake included; -1 when it failed. With
// -quiet it reads on after its input ends, until the server closes after QUIT.
double TrickledOpenssl(const fs::path& work, const std::string& address)
{
    const fs::path commands = work / "trickle-commands.txt";
    const fs::path received = work / "trickle-received.out";
    WriteWhole(commands, std::string("HELLO KW/1.0 bench\nGET PACKAGE ") + kTrickledFile + "\nQUIT\n");
    rusage usage{};
    if (!RunProgram({"openssl", "s_client", "-quiet", "-connect", address}, commands, received,
                    work / "trickle-errors.txt", nullptr, &usage))
        return -1;
    return ReadWhole(received).find(kTrickledBytes) != std::string::npos ? CpuSeconds(usage) : -1;
}

// Processor time while a reply trickles in: both sides should spend next to none.
bool BenchTrickle(const fs::path& work, const std::string& address, const std::string& fingerprint)
{
    const auto start = Clock::now();
    const double ours = TrickledOurs(wxString::FromUTF8(address), fingerprint);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double openssl = TrickledOpenssl(work, address);
    if (ours < 0 || openssl < 0) {
        std::fprintf(stderr, "trickled reply: a side failed\n");
        return false;
    }
    std::printf("trickled reply (1 byte/100 ms, %.1f s)   ours CPU %.1f ms   openssl s_client CPU %.1f ms   ratio %.2f\n",
                wall, ours * 1000, openssl * 1000, openssl > 0 ? ours / openssl : 0.0);
    return true;
}

double MegabytesPerSecond(double seconds)
{
    return static_cast<double>(kPackageBytes) / 1e6 / seconds;
}

// The agent's settings and cache in the work directory; the benchmark's task accepts the
// server's certificate by its fingerprint, so no dialog is needed.
bool PrepareAgent(const fs::path& work)
{
    std::error_code ignored;
    fs::remove(work / "agent.config", ignored);
    AgentPaths& paths = AgentPaths::Get();
    paths.SetConfigFile((work / "agent.config").string());
    paths.SetCacheDir((work / "cache").string());
    AgentSettings::Create();
    return TlsChannel::CreateContext();
}

bool Bench(const fs::path& work, const std::string& devserver)
{
    const std::string sha1 = MakeContent(work / "content");
    if (sha1.empty())
        return false;
    std::printf("package: %llu bytes of random data, sha1 %s\n", static_cast<unsigned long long>(kPackageBytes),
                sha1.c_str());
    DevServer server(devserver, work / "content", work);
    if (server.Port() == 0) {
        std::fprintf(stderr, "corvane-devserver did not start (see %s)\n", (work / "devserver.log").c_str());
        return false;
    }
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    if (!PrepareAgent(work))
        return false;

    PackageFile file(kPackageFile, static_cast<uint32_t>(kPackageBytes), wxString::FromUTF8(sha1));
    file.localPath = wxString::FromUTF8((work / "cache" / kPackageFile).string());
    const fs::path cached(file.localPath.utf8_string());
    const fs::path commands = work / "openssl-commands.txt";
    const fs::path received = work / "openssl-received.out";
    const fs::path opensslErrors = work / "openssl-errors.txt";
    std::string ourParameters;
    WriteWhole(commands, std::string("HELLO KW/1.0 bench\nGET PACKAGE ") + kPackageFile + "\nQUIT\n");

    const fs::path minimalReceived = work / "minimal-received.out";
    std::vector<double> ours;
    std::vector<double> openssl;
    std::vector<double> minimal;
    for (int run = 1; run <= kRuns; ++run) {
        std::error_code ignored;
        fs::remove(cached, ignored);
        fs::remove(cached.string() + ".digest", ignored);
        ours.push_back(Seconds(
            [&] { return DownloadOurs(wxString::FromUTF8(address), server.Fingerprint(), file, ourParameters); }));
        if (ours.back() < 0 || !CheckOurs(file))
            return false;
        fs::remove(received, ignored);
        openssl.push_back(Seconds([&] {
            return RunProgram({"openssl", "s_client", "-quiet", "-brief", "-connect", address}, commands, received,
                              opensslErrors);
        }));
        if (openssl.back() < 0 || !CheckOpenssl(received, sha1))
            return false;
        fs::remove(minimalReceived, ignored);
        minimal.push_back(Seconds([&] { return DownloadMinimal(server.Port(), minimalReceived); }));
        if (minimal.back() < 0 || FileSha1(minimalReceived, 0, kPackageBytes) != sha1) {
            std::fprintf(stderr, "minimal reader: the received bytes are wrong (see %s)\n", minimalReceived.c_str());
            return false;
        }
        std::printf("run %d: ours %.3f s (%.1f MB/s)   openssl s_client %.3f s (%.1f MB/s)   minimal reader %.3f s (%.1f MB/s)\n",
                    run, ours.back(), MegabytesPerSecond(ours.back()), openssl.back(),
                    MegabytesPerSecond(openssl.back()), minimal.back(), MegabytesPerSecond(minimal.back()));
        fs::remove(minimalReceived, ignored);
    }
    std::printf("ours:    %s\nopenssl: %s\n", ourParameters.c_str(), OpensslParameters(opensslErrors).c_str());
    const auto rate = [](std::vector<double> seconds) {
        for (double& value : seconds)
            value = MegabytesPerSecond(value);
        return seconds;
    };
    bench::PrintRow("download 256 MiB package", "MB/s", rate(ours), "openssl s_client", rate(openssl), ">=0.9");
    bench::PrintRow("download 256 MiB package", "MB/s", rate(ours), "minimal TLS reader", rate(minimal), ">=0.9");
    if (!BenchTrickle(work, address, server.Fingerprint()))
        return false;
    // The package stays for the next run; the two received copies are checked and done with.
    std::error_code ignored;
    fs::remove(cached, ignored);
    fs::remove(cached.string() + ".digest", ignored);
    fs::remove(received, ignored);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    const fs::path programDir = fs::absolute(argv[0]).parent_path();
    const fs::path work = fs::absolute(argc > 1 ? fs::path(argv[1]) : programDir / "bench-download-work");
    fs::create_directories(work);
    const bool ok = Bench(work, (programDir / "corvane-devserver").string());
    AgentSettings::Destroy();
    if (!ok) {
        std::fprintf(stderr, "bench-download: a step failed\n");
        return 1;
    }
    return 0;
}
