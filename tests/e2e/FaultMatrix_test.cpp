// SPDX-License-Identifier: MIT
// Every phase of a connection run against every fault, with the real agent and the
// development server: the user sees the right message and class, no temporary file stays, the
// packages installed before the run are still installed and work, and the backup
// configuration is the previous one or the new one, never a mix.
//
// Disk full is a small tmpfs mounted over the directory the phase writes to and filled up to
// the last byte; the data directory, which also holds the log the test reads, gets a tmpfs
// without free inodes instead (a new file there fails with ENOSPC while the log still grows).
// The read-only cache is a tmpfs remounted read-only. They need root (CI runs as root) and are
// skipped without it.
#include "e2e/AgentRunHome.h"

#include "support/AgentWindows.h"
#include "support/Bytes.h"
#include "support/Loopback.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr double kRunSeconds = 120;

enum class Phase { kConnect, kHello, kFeat, kAuth, kConfig, kFirstPackage, kSecondPackage, kExtraction, kBackup };
enum class Fault { kClosed, kStalledCancelled, kBadStatus, kWrongDigest, kTlsAlert, kDiskFull, kCacheReadOnly };

constexpr const char* kPhaseNames[] = {"connect",         "HELLO",           "FEAT",       "AUTH",        "GET KW-CONFIG",
                                       "GET PACKAGE (1)", "GET PACKAGE (2)", "extraction", "backup write"};
constexpr const char* kFaultNames[] = {"closed", "stall+cancel", "bad status", "wrong digest",
                                       "TLS alert", "disk full", "cache ro"};

// Where a phase's fault comes from when it is not the development server.
enum class Peer {
    kDevServer,
    kClosesAtOnce,  // accepts, takes the client's hello and closes without answering
    kSilent,        // accepts and never answers
    kAlert,         // answers the client's hello with a fatal handshake_failure alert
};

// How the directory a phase writes to is broken for the run.
enum class Breakage { kNone, kCacheFull, kCacheFullAfterFirst, kPackagesFull, kDataFull, kCacheReadOnly };

struct Case {
    Phase phase;
    Fault fault;
    Peer peer = Peer::kDevServer;
    std::vector<std::string> serverArgs;
    Breakage breakage = Breakage::kNone;
    std::string waitsAt;  // for a cancel: the log line once the run waits there
    std::string message;  // in the message box the user sees; empty for none
    int errorClass = 0;                    // the run's error class; 0 for none
    // The packages installed afterwards are the versions the backup names.
    bool backupNamesInstalled = true;
};

// A TCP peer on loopback that misbehaves before any TLS session exists.
class BadPeer {
public:
    explicit BadPeer(Peer kind) : kind_(kind), thread_([this] { Serve(); }) {}
    ~BadPeer()
    {
        stop_ = true;
        thread_.join();
        for (int fd : held_)
            close(fd);
    }
    unsigned Port() const { return listener_.Port(); }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd ready{listener_.Fd(), POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            const int fd = listener_.Accept();
            if (fd < 0)
                continue;
            if (kind_ == Peer::kClosesAtOnce) {
                // The client's hello is taken first: closing with it unread would answer with a
                // reset instead of the end of the stream, depending on which comes first.
                char hello[4096];
                (void)recv(fd, hello, sizeof hello, 0);
                close(fd);
            } else if (kind_ == Peer::kSilent) {
                held_.push_back(fd);
            } else {
                char hello[4096];
                (void)recv(fd, hello, sizeof hello, 0);
                static const char alert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
                (void)send(fd, alert, sizeof alert, MSG_NOSIGNAL);
                close(fd);
            }
        }
    }

    Peer kind_;
    LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

enum class Breaking { kNoBytes, kNoInodes, kReadOnly };

// A tmpfs over `directory` with its present content, full or read-only, for one run.
class BrokenDirectory {
public:
    BrokenDirectory(const fs::path& directory, Breaking how, uintmax_t roomLeft = 0)
        : directory_(directory)
    {
        fs::create_directories(directory_);
        TempDir aside;
        fs::copy(directory_, aside.Path(), fs::copy_options::recursive);
        const std::string options = "size=4m,nr_inodes=64,mode=0755";
        if (mount("tmpfs", directory_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return;
        mounted_ = true;
        fs::copy(aside.Path(), directory_, fs::copy_options::recursive);
        if (how == Breaking::kNoInodes) {
            for (int i = 0; std::ofstream(directory_ / ("filler-" + std::to_string(i))).good(); ++i) {
            }
            return;
        }
        if (how == Breaking::kReadOnly) {
            (void)mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options.c_str());
            return;
        }
        // Filled to the last byte, then `roomLeft` given back.
        std::ofstream filler(directory_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        filler.close();
        if (roomLeft != 0) {
            const uintmax_t size = fs::file_size(directory_ / "filler");
            fs::resize_file(directory_ / "filler", size > roomLeft ? size - roomLeft : 0);
        }
    }
    ~BrokenDirectory()
    {
        if (mounted_)
            (void)umount2(directory_.c_str(), MNT_DETACH);
    }
    bool Ready() const { return mounted_; }
    // The user makes room: the disk is no longer full and the directory writable again, with
    // what the run left in it.
    void Repair()
    {
        if (!mounted_)
            return;
        (void)mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT, "size=4m,nr_inodes=64,mode=0755");
        for (const auto& entry : fs::directory_iterator(directory_))
            if (entry.path().filename().string().rfind("filler", 0) == 0)
                fs::remove(entry.path());
    }

private:
    fs::path directory_;
    bool mounted_ = false;
};

std::string DeclaredDigest(const std::string& document, const std::string& id)
{
    std::smatch match;
    const std::regex pattern("\"" + id + "\": \\{[^}]*\"sha1\": \"([0-9a-f]*)\"");
    return std::regex_search(document, match, pattern) ? match[1].str() : std::string();
}

std::string MessageBoxes(const std::string& log)
{
    std::string boxes;
    static const std::regex box("message box '[^\n]*");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), box); it != std::sregex_iterator(); ++it)
        boxes += it->str() + "\n";
    return boxes;
}

int ErrorClassOf(const std::string& log)
{
    std::smatch match;
    static const std::regex kind("CKwTask: event 504/(\\d+)");
    return std::regex_search(log, match, kind) ? std::stoi(match[1].str()) : 0;
}

class FaultMatrix : public testing::Test {
protected:
    void SetUp() override
    {
        // The packages the new configuration brings: both change, the second one so large
        // that a cache with room for the first has none for it.
        fs::create_directories(oldPackages);
        for (const std::string id : {"demo-browser", "demo-office"})
            fs::copy_file(run.Archive(id), oldPackages + "/" + id + ".zip");
    }

    // A successful run with the previous configuration; its data directory is where every
    // case starts.
    void InstallPrevious()
    {
        ASSERT_TRUE(run.StartServer()) << run.server->Output();
        run.ClearLog();
        BackgroundProcess agent(run.AgentArgs(), run.Environment(), run.home / "agent.out");
        ASSERT_TRUE(WaitFor("previous configuration", kRunSeconds, [&] {
            return run.Logged("CKwTask: event 510/0") || !agent.Running();
        }));
        ASSERT_TRUE(run.Logged("configuration installed")) << run.Log();
        agent.Stop(SIGTERM);
        // The order the run downloads in names the first and second package.
        const std::string log = run.Log();
        firstPackage = log.find("Downloading demo-browser.zip") < log.find("Downloading demo-office.zip")
                           ? "demo-browser" : "demo-office";
        fs::copy(run.home / "data", baseline, fs::copy_options::recursive);
        previousDocument = run.document;

        const std::string browser = oldPackages + "/demo-browser.zip";
        fs::copy_file(browser, run.Archive("demo-browser"), fs::copy_options::overwrite_existing);
        const ProcessResult added = RunProgram({"sh", "-c", "cd '" + run.home.Path() + "' && echo 2 > version.txt && "
                                                "zip -q '" + run.Archive("demo-browser") + "' version.txt"});
        ASSERT_EQ(added.exitCode, 0) << added.output;
        run.DeclarePackage("demo-browser");
        std::mt19937 random(5);
        std::string noise(256 * 1024, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        run.ReplacePackage("demo-office", {{"bookmarks.txt", "https://intranet.example.com/v2\n"}, {"noise.bin", noise}});
        server.reset();
    }

    void RestorePrevious()
    {
        fs::remove_all(run.home / "data");
        fs::copy(baseline, run.home / "data", fs::copy_options::recursive);
        // Emptied rather than removed: a data directory without free inodes keeps its log.
        std::ofstream(run.LogPath(), std::ios::trunc).close();
    }

    fs::path Dir(const char* name) const { return fs::path(run.home / "data/Corvane") / name; }

    // The archive whose digest.txt the directory carries: the previous or the new version.
    std::string ArchiveFor(const std::string& id, const fs::path& directory) const
    {
        const std::string digest = ReadFile((directory / "digest.txt").string());
        if (digest == "SHA1:" + DeclaredDigest(run.document, id))
            return run.Archive(id);
        return oldPackages + "/" + id + ".zip";
    }

    void ClickAbort(BackgroundProcess& agent)
    {
        const std::vector<std::string> windows = VisibleDialogs(agent.Pid());
        ASSERT_FALSE(windows.empty()) << "no splash";
        ASSERT_TRUE(IsDrawn(windows.front()));
        const ProcessResult geometry = RunProgram({"xdotool", "getwindowgeometry", "--shell", windows.front()});
        const auto value = [&](const std::string& name) {
            std::smatch match;
            return std::regex_search(geometry.output, match, std::regex(name + "=(\\d+)")) ? std::stoi(match[1]) : -1;
        };
        // The abort button sits in the picture's lower right corner.
        RunProgram({"xdotool", "mousemove", std::to_string(value("X") + value("WIDTH") - 13),
                    std::to_string(value("Y") + value("HEIGHT") - 17), "click", "1"});
    }

    // Runs the agent into the fault and answers what it shows with the default button, until
    // it has ended or goes on with a configuration.
    void RunIntoFault(const Case& c, const std::string& serverName)
    {
        auto argv = run.AgentArgs();
        std::replace(argv.begin(), argv.end(), run.ServerName(), serverName);
        BackgroundProcess agent(argv, run.Environment(), run.home / "agent.out");
        if (!c.waitsAt.empty()) {
            ASSERT_TRUE(WaitFor(c.waitsAt, kRunSeconds, [&] { return run.Logged(c.waitsAt) || !agent.Running(); }))
                << run.Log();
            // The splash shows before the run starts; its picture must be on screen to be clicked.
            ASSERT_TRUE(WaitFor("splash", kRunSeconds, [&] { return !VisibleDialogs(agent.Pid()).empty(); }));
            ClickAbort(agent);
        }
        size_t answered = 0;
        ASSERT_TRUE(WaitFor("end of the run", kRunSeconds, [&] {
            if (!agent.Running())
                return true;
            const std::string log = run.Log();
            const std::string boxes = MessageBoxes(log);
            const auto shown = static_cast<size_t>(std::count(boxes.begin(), boxes.end(), '\n'));
            if (shown > answered) {
                const std::vector<std::string> dialogs = VisibleDialogs(agent.Pid());
                if (dialogs.empty())
                    return false;
                EXPECT_TRUE(IsDrawn(dialogs.front()));
                RunProgram({"xdotool", "windowfocus", "--sync", dialogs.front(), "key", "Return"});
                ++answered;
                return false;
            }
            return log.find("CKwTask: event 510/0") != std::string::npos &&
                   log.find("configuration installed") != std::string::npos;
        })) << run.Log();
        const ProcessResult ended = agent.Stop(SIGTERM);
        EXPECT_EQ(ReadFile(run.home / "agent.out").find("Sanitizer"), std::string::npos) << ReadFile(run.home / "agent.out");
        (void)ended;
    }

    // The agent started offline with whatever backup the run left: it installs that
    // configuration, and every package it names is there as that configuration declares it.
    void ExpectBackupWorks(const Case& c)
    {
        const std::string backup = Inflate(ReadFile(run.Backup().string()));
        std::ofstream(run.LogPath(), std::ios::trunc).close();
        BackgroundProcess agent({BuiltProgram("corvane-agent"), "-F", "-O"}, run.Environment(),
                                run.home / "agent.out");
        EXPECT_TRUE(WaitFor("offline start", kRunSeconds, [&] {
            return run.Logged("configuration installed") || !agent.Running();
        }));
        EXPECT_TRUE(run.Logged("configuration installed")) << run.Log();
        agent.Stop(SIGTERM);
        const auto installed = run.InstalledPackages();
        for (const std::string id : {"demo-browser", "demo-office"}) {
            ASSERT_EQ(installed.count(id), 1u) << id << " is not installed";
            if (c.backupNamesInstalled) {
                EXPECT_EQ(ReadFile((installed.at(id) / "digest.txt").string()), "SHA1:" + DeclaredDigest(backup, id))
                    << id;
            }
            EXPECT_EQ(run.DifferenceFromArchive(ArchiveFor(id, installed.at(id)), installed.at(id)), "") << id;
        }
    }

    void Check(const Case& c)
    {
        const std::string log = run.Log();
        const std::string boxes = MessageBoxes(log);
        if (c.message.empty()) {
            EXPECT_EQ(boxes, "") << log;
        } else {
            EXPECT_NE(boxes.find(c.message), std::string::npos) << boxes << log;
        }
        EXPECT_EQ(ErrorClassOf(log), c.errorClass) << boxes;
        if (c.phase == Phase::kBackup) {
            EXPECT_NE(log.find("Failed to write"), std::string::npos) << "the backup was written\n" << log;
        }
        for (const fs::path& left : run.TemporaryFiles())
            ADD_FAILURE() << "temporary file left: " << left;
        // Every package is one version or the other, whole.
        const auto installed = run.InstalledPackages();
        for (const std::string id : {"demo-browser", "demo-office"}) {
            ASSERT_EQ(installed.count(id), 1u) << id << " is no longer installed\n" << log;
            EXPECT_EQ(run.DifferenceFromArchive(ArchiveFor(id, installed.at(id)), installed.at(id)), "") << id;
        }
        const fs::path backup = run.Backup();
        ASSERT_FALSE(backup.empty());
        const std::string kept = Inflate(ReadFile(backup.string()));
        EXPECT_TRUE(kept == previousDocument || kept == run.document) << "the backup is a mix:\n" << kept;
    }

    AgentRunHome run;
    TempDir scratch;
    std::string oldPackages = scratch / "old";
    std::string baseline = scratch / "baseline";
    std::string previousDocument;
    std::string firstPackage;
    std::unique_ptr<DevServer> server;
};

TEST_F(FaultMatrix, EveryPhaseAgainstEveryFault)
{
    InstallPrevious();
    if (HasFatalFailure())
        return;
    const std::string first = "GET PACKAGE " + firstPackage + ".zip";
    const std::string second = firstPackage == "demo-browser" ? "GET PACKAGE demo-office.zip"
                                                              : "GET PACKAGE demo-browser.zip";
    const auto at = [](const std::string& command, const std::string& kind) {
        return std::vector<std::string>{"--fault", command + "=" + kind};
    };
    // Lost after the handshake: the server's class, which offers the previous configuration.
    const char* const kLost = "Connection to the Corvane server could not be established.";
    const char* const kEof = "Unable to establish the SSL connection: unexpected eof while reading (SSL-error)";
    const char* const kAlert = "Unable to establish the SSL connection: sslv3 alert handshake failure (SSL-error)";
    const char* const kBadStatus = "Invalid KW protocol usage (status/code)";
    // A package whose bytes cannot be stored fails as its GET: the reply was not taken in.
    const char* const kStreamFailed = "Unexpected error when sending command GET";
    const char* const kExtractFailed = "An error occurred while extracting ";
    const std::vector<Case> cases = {
        {Phase::kConnect, Fault::kClosed, Peer::kClosesAtOnce, {}, Breakage::kNone, "", kEof, 1},
        {Phase::kConnect, Fault::kStalledCancelled, Peer::kSilent, {}, Breakage::kNone, "Setting TLS ServerName", "", 0},
        // No status line is read before the greeting, and no digest comes with the handshake.
        {Phase::kConnect, Fault::kTlsAlert, Peer::kAlert, {}, Breakage::kNone, "", kAlert, 1},
        // Nothing is written to disk before the first download: disk full and the read-only
        // cache show in the package phases. After the handshake the development server cannot
        // send an alert (OpenSSL sends none on request); a dropped session is the closed column.

        {Phase::kHello, Fault::kClosed, Peer::kDevServer, at("HELLO*", "close-after:0"), Breakage::kNone, "", kLost, 2},
        {Phase::kHello, Fault::kStalledCancelled, Peer::kDevServer, at("HELLO*", "stall:600000"), Breakage::kNone, ">> HELLO", "", 0},
        {Phase::kHello, Fault::kBadStatus, Peer::kDevServer, at("HELLO*", "raw:garbage"), Breakage::kNone, "", kBadStatus, 3},
        {Phase::kFeat, Fault::kClosed, Peer::kDevServer, at("FEAT*", "close-after:0"), Breakage::kNone, "", kLost, 2},
        {Phase::kFeat, Fault::kStalledCancelled, Peer::kDevServer, at("FEAT*", "stall:600000"), Breakage::kNone, ">> FEAT", "", 0},
        {Phase::kFeat, Fault::kBadStatus, Peer::kDevServer, at("FEAT*", "raw:garbage"), Breakage::kNone, "", kBadStatus, 3},
        {Phase::kAuth, Fault::kClosed, Peer::kDevServer, at("AUTH*", "close-after:0"), Breakage::kNone, "", kLost, 2},
        {Phase::kAuth, Fault::kStalledCancelled, Peer::kDevServer, at("AUTH*", "stall:600000"), Breakage::kNone, ">> AUTH", "", 0},
        {Phase::kAuth, Fault::kBadStatus, Peer::kDevServer, at("AUTH*", "raw:garbage"), Breakage::kNone, "", kBadStatus, 3},
        {Phase::kConfig, Fault::kClosed, Peer::kDevServer, at("GET KW-CONFIG", "close-after:0"), Breakage::kNone, "", kLost, 2},
        {Phase::kConfig, Fault::kStalledCancelled, Peer::kDevServer, at("GET KW-CONFIG", "stall:600000"), Breakage::kNone, ">> GET KW-CONFIG", "", 0},
        {Phase::kConfig, Fault::kBadStatus, Peer::kDevServer, at("GET KW-CONFIG", "raw:garbage"), Breakage::kNone, "", kBadStatus, 3},
        // The configuration comes without a digest of its own: wrong digest is a package fault.
        // A declared digest that does not match is recorded beside the cached file, which
        // then does not count as present and is downloaded again; the bytes themselves are
        // what the configuration declares, so the run installs them without a word.
        {Phase::kFirstPackage, Fault::kClosed, Peer::kDevServer, at(first, "close-after:0"), Breakage::kNone, "", kLost, 2},
        {Phase::kFirstPackage, Fault::kStalledCancelled, Peer::kDevServer, at(first, "stall:600000"), Breakage::kNone, ">> GET PACKAGE", "", 0},
        {Phase::kFirstPackage, Fault::kBadStatus, Peer::kDevServer, at(first, "raw:garbage"), Breakage::kNone, "", kBadStatus, 3},
        {Phase::kFirstPackage, Fault::kWrongDigest, Peer::kDevServer, at(first, "wrong-digest"), Breakage::kNone, "", "", 0},
        {Phase::kFirstPackage, Fault::kDiskFull, Peer::kDevServer, {}, Breakage::kCacheFull, "", kStreamFailed, 3},
        {Phase::kFirstPackage, Fault::kCacheReadOnly, Peer::kDevServer, {}, Breakage::kCacheReadOnly, "", "Unable to create file in " + Dir("cache").string(), 1},
        {Phase::kSecondPackage, Fault::kClosed, Peer::kDevServer, at(second, "close-after:0"), Breakage::kNone, "", kLost, 2},
        {Phase::kSecondPackage, Fault::kStalledCancelled, Peer::kDevServer, at(second, "stall:600000"), Breakage::kNone, ">> " + second, "", 0},
        {Phase::kSecondPackage, Fault::kBadStatus, Peer::kDevServer, at(second, "raw:garbage"), Breakage::kNone, "", kBadStatus, 3},
        {Phase::kSecondPackage, Fault::kWrongDigest, Peer::kDevServer, at(second, "wrong-digest"), Breakage::kNone, "", "", 0},
        {Phase::kSecondPackage, Fault::kDiskFull, Peer::kDevServer, {}, Breakage::kCacheFullAfterFirst, "", kStreamFailed, 3},
        // A cache that turns read-only between two downloads has no way in from outside; the
        // first download meets it already.
        // Extraction and the backup write use no connection: only the machine's faults apply.
        // Extraction only reads the cache.
        {Phase::kExtraction, Fault::kDiskFull, Peer::kDevServer, {}, Breakage::kPackagesFull, "", kExtractFailed, 1},
        // A backup that cannot be written keeps the previous one; the run itself succeeds and
        // has installed the new packages, so an offline start later loads the previous
        // configuration over the new packages (they are extracted again only when the cache
        // still holds the previous archives).
        {Phase::kBackup, Fault::kDiskFull, Peer::kDevServer, {}, Breakage::kDataFull, "", "", 0, false},
        // The backup and cache.json live in the data directory: the cache is not written then.
    };

    std::map<std::pair<Phase, Fault>, std::string> grid;
    for (const Case& c : cases) {
        const std::string name = std::string(kPhaseNames[static_cast<int>(c.phase)]) + " / " +
                                 kFaultNames[static_cast<int>(c.fault)];
        SCOPED_TRACE(name);
        const int failuresBefore = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        RestorePrevious();
        std::unique_ptr<BrokenDirectory> broken;
        switch (c.breakage) {
        case Breakage::kNone: break;
        case Breakage::kCacheFull: broken = std::make_unique<BrokenDirectory>(Dir("cache"), Breaking::kNoBytes); break;
        case Breakage::kCacheFullAfterFirst:
            // Room for the small first package and its digest file, not for the large second one.
            broken = std::make_unique<BrokenDirectory>(Dir("cache"), Breaking::kNoBytes, 64 * 1024);
            break;
        case Breakage::kPackagesFull:
            broken = std::make_unique<BrokenDirectory>(Dir("packages"), Breaking::kNoBytes);
            break;
        case Breakage::kDataFull: broken = std::make_unique<BrokenDirectory>(Dir("data"), Breaking::kNoInodes); break;
        case Breakage::kCacheReadOnly:
            broken = std::make_unique<BrokenDirectory>(Dir("cache"), Breaking::kReadOnly);
            break;
        }
        if (broken && !broken->Ready()) {
            grid[{c.phase, c.fault}] = "skip";
            std::printf("%s: skipped, no tmpfs can be mounted (not root)\n", name.c_str());
            continue;
        }
        ASSERT_TRUE(run.StartServer(c.serverArgs)) << run.server->Output();
        std::unique_ptr<BadPeer> peer;
        std::string serverName = run.ServerName();
        if (c.peer != Peer::kDevServer) {
            peer = std::make_unique<BadPeer>(c.peer);
            serverName = "127.0.0.1:" + std::to_string(peer->Port());
        }
        RunIntoFault(c, serverName);
        std::printf("%s: class %d, %s", name.c_str(), ErrorClassOf(run.Log()), MessageBoxes(run.Log()).c_str());
        std::printf("\n");
        Check(c);
        if (broken)
            broken->Repair();
        ExpectBackupWorks(c);
        broken.reset();
        const int failuresAfter = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        grid[{c.phase, c.fault}] = failuresAfter == failuresBefore ? "pass" : "FAIL";
    }

    std::printf("\n%-16s", "phase");
    for (const char* fault : kFaultNames)
        std::printf(" %-12s", fault);
    std::printf("\n");
    for (int phase = 0; phase <= static_cast<int>(Phase::kBackup); ++phase) {
        std::printf("%-16s", kPhaseNames[phase]);
        for (int fault = 0; fault <= static_cast<int>(Fault::kCacheReadOnly); ++fault) {
            const auto found = grid.find({static_cast<Phase>(phase), static_cast<Fault>(fault)});
            std::printf(" %-12s", found == grid.end() ? "-" : found->second.c_str());
        }
        std::printf("\n");
    }
}

}  // namespace
