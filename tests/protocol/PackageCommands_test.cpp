// SPDX-License-Identifier: MIT
// The configuration and package commands against the real development server over TLS, on the
// demo content: completing a configuration already held, a download that finds the cached
// version in place, cancellation inside a download and inside an extraction, the clean-up after
// a failed extraction, the engine filter, and the extraction-only run of the real task.
#include "support/TaskFixture.h"

#include "ProtoTestSupport.h"
#include "ScriptedOpening.h"

#include "task/ConfigurationSequence.h"
#include "config/AgentConfiguration.h"
#include "config/DirectoryKinds.h"
#include "config/PackageCache.h"
#include "net/ProxyChoiceRules.h"
#include "support/TlsTestPeers.h"
#include "protocol/ConfigurationRetrieval.h"
#include "protocol/PackageDownload.h"
#include "settings/AgentPaths.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Loopback.h"
#include "support/ScopedEnvironment.h"
#include "support/Tinyproxy.h"
#include "support/DevServerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr char kUser[] = "demo";
constexpr char kPassword[] = "Pw-3c9d-unlikely";
constexpr int kStepRetrievingConfiguration = 9;
constexpr int kStepExtracting = 16;
constexpr int kStepAnalyzingConfiguration = 17;
constexpr int kStepDone = 18;

// Cancels the run when it reaches a given step, as the splash's abort button would.
struct CancellingTask : RecordingTask {
    int cancelAtStep = -1;
    void SetStep(RunStep step) override
    {
        RecordingTask::SetStep(step);
        if (static_cast<int>(step) == cancelAtStep)
            cancelled = true;
    }
};

// Cancels the run at the first byte progress, as the splash's abort button would mid-download.
struct CancelAtProgressTask : RecordingTask {
    void SetProgress(int percent) override
    {
        if (percent > 0)
            cancelled = true;
    }
};

std::unique_ptr<AgentConfiguration> BuildFrom(const std::string& document)
{
    wxMemoryBuffer bytes;
    bytes.AppendData(document.data(), document.size());
    return AgentConfiguration::FromDocument(bytes);
}

EnginePackage& PackageOf(AgentConfiguration& configuration, const std::string& id)
{
    for (size_t i = 0; EnginePackage* package = configuration.PackageAt(i); ++i)
        if (package->id.utf8_string() == id)
            return *package;
    throw std::runtime_error("no package " + id);
}

bool Installed(const EnginePackage& package)
{
    return Exists(package.directory.utf8_string() + "/digest.txt");
}

class PackageCommands : public testing::Test {
protected:
    PackageCommands()
    {
        fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
        WriteFile(content + "/users.json",
                  std::string(R"({")") + kUser + R"(": {"password": ")" + kPassword + "\"}}");
        document = ReadFile(content + "/config.json");
    }
    ~PackageCommands() override
    {
        EXPECT_FALSE(SecretLeaked(kPassword, log.Text(), settings.Dir()));
    }

    // The server on its own copy of the demo content, its certificate already accepted.
    void StartServer(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--content", content});
        server.reset();
        serverDirs.push_back(std::make_unique<TempDir>());
        server = std::make_unique<DevServer>(*serverDirs.back(), args);
        ASSERT_TRUE(server->Started()) << server->Output();
        parameters.server = wxString::Format("127.0.0.1:%d", server->Port());
        ASSERT_TRUE(fingerprints.Write(parameters.server, wxString::FromUTF8(server->Fingerprint())));
        parameters.auth = AuthMethod::Password;
        parameters.user = kUser;
        parameters.password.SetText(kPassword);
        ServerChosen();
    }
    // The parameters have changed.
    virtual void ServerChosen() {}
    // `task` accepts the server's certificate as the fixture does.
    void Trust(RecordingTask& task) { task.fingerprints = fingerprints; }
    RetrievalRequest AllEngines() const { return {parameters, wxString(), wxString(), true, std::nullopt}; }

    // A whole sequence that fetches the document, for every engine.
    bool Fetch(ProtocolClient& proto) { return GetConfigInternal(proto, nullptr, AllEngines(), fetched); }

    static std::string CacheDir()
    {
        return ResolveDirectory(DirectoryKind::kSharedCache, wxString(), false).utf8_string();
    }
    static std::string Cached(const std::string& name) { return CacheDir() + "/" + name; }

    static std::vector<std::string> TemporaryDownloads()
    {
        std::vector<std::string> found;
        if (!fs::is_directory(CacheDir()))
            return found;
        for (const auto& entry : fs::directory_iterator(CacheDir()))
            if (entry.path().filename().string().rfind("download-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }

    // Puts the served archive of `id` in the cache as a download would have left it.
    void PlaceInCache(AgentConfiguration& configuration, const std::string& id)
    {
        const PackageFile& file = PackageOf(configuration, id).file;
        fs::create_directories(fs::path(file.localPath.utf8_string()).parent_path());
        fs::copy_file(content + "/packages/" + id + ".zip", file.localPath.utf8_string(),
                      fs::copy_options::overwrite_existing);
        WriteFile(file.localPath.utf8_string() + ".digest", "SHA1:" + file.sha1.utf8_string());
    }

    // Forgets every file of the agent's data home, as if the user had never run it.
    void ClearDataHome() { fs::remove_all(dataHome); }

    SettingsScope settings;
    ConnectionParameters parameters;
    MemoryFingerprintStore fingerprints;
    std::string dataHome = settings.Dir() / "data";
    const ScopedEnvironment env{{"XDG_DATA_HOME", dataHome}, {"HOME", settings.Dir() / "home"}};
    LogCapture log;
    TempDir contentRoot;
    std::string content = contentRoot / "content";
    std::string document;
    std::vector<std::unique_ptr<TempDir>> serverDirs;
    std::unique_ptr<DevServer> server;
    std::unique_ptr<AgentConfiguration> fetched;
};

TEST_F(PackageCommands, HeldConfigurationIsCompletedWithoutTheDocumentOrTheUserDirectories)
{
    // Packages go to a shared directory and the user's own data directory cannot be created, so
    // a run that prepared the user directories would fail.
    const TempDir shared;
    AgentPaths::Get().SetSharedDir(shared.Path());
    const std::string localData = AgentPaths::Get().DataDir().utf8_string();
    fs::create_directories(fs::path(localData).parent_path());
    WriteFile(localData, "not a directory");
    StartServer();

    std::unique_ptr<AgentConfiguration> held = BuildFrom(document);
    ASSERT_TRUE(held && held->configured);
    RecordingTask task;
    Trust(task);
    ProtocolClient proto(&task);
    ASSERT_TRUE(GetConfigInternal(proto, held.get(), AllEngines(), fetched)) << proto.LastError();
    EXPECT_EQ(fetched, nullptr);
    EXPECT_TRUE(task.errors.empty());
    const std::string served = server->Output();
    EXPECT_EQ(served.find("GET KW-CONFIG"), std::string::npos) << served;
    for (const char* file : {"GET PACKAGE demo-browser.zip", "GET PACKAGE demo-office.zip"})
        EXPECT_NE(served.find(file), std::string::npos) << file << "\n" << served;
    for (int step : {kStepRetrievingConfiguration, kStepAnalyzingConfiguration})
        EXPECT_EQ(std::count(task.steps.begin(), task.steps.end(), step), 0) << step;
    EXPECT_EQ(task.steps.back(), kStepDone);
    EXPECT_TRUE(log.Contains("GetConfigInternal(getcfg=0, url='https://intranet.example.com/', engine='')"))
        << log.Text();
    for (const char* id : {"demo-browser", "demo-office"}) {
        EnginePackage& package = PackageOf(*held, id);
        EXPECT_FALSE(FileIsMissing(package.file, true)) << id;
        EXPECT_TRUE(Installed(package)) << id;
        EXPECT_EQ(package.directory.utf8_string().rfind(shared.Path(), 0), 0u) << package.directory;
    }
    EXPECT_FALSE(Exists(PackageOf(*held, "demo-legacy").file.localPath.utf8_string()));

    // The same directories stop a run that fetches the document: only it prepares them.
    RecordingTask fetchTask;
    Trust(fetchTask);
    ProtocolClient fetchProto(&fetchTask);
    EXPECT_FALSE(Fetch(fetchProto));
    EXPECT_EQ(fetched, nullptr);
    ASSERT_EQ(fetchTask.errors.size(), 1u);
    EXPECT_EQ(fetchTask.errors[0].first, ErrorClass::Local);
    EXPECT_EQ(fetchTask.errors[0].second.rfind("An error occurred while creating user directory " + localData, 0),
              0u)
        << fetchTask.errors[0].second;
}

// A cached file whose digest file already names the configured version stays as it is, byte
// for byte and time stamp; one of another size is replaced, or it would be fetched on every run.
TEST_F(PackageCommands, DownloadLeavesTheCachedVersionInPlace)
{
    const struct {
        const char* name;
        bool sizeAsDeclared;
        bool keptAsItWas;
    } cases[] = {
        {"same version, whole", true, true},
        {"same digest, truncated", false, false},
    };
    StartServer();
    RecordingTask task;
    Trust(task);
    ProtocolClient proto(&task);
    ASSERT_TRUE(proto.OpenSession(parameters)) << proto.LastError();
    const std::string served = ReadFile(content + "/packages/demo-office.zip");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AgentConfiguration> configuration = BuildFrom(document);
        const PackageFile& file = PackageOf(*configuration, "demo-office").file;
        const std::string path = file.localPath.utf8_string();
        const std::string marker(c.sizeAsDeclared ? served.size() : served.size() / 2, 'M');
        WriteFile(path, marker);
        WriteFile(path + ".digest", "SHA1:" + file.sha1.utf8_string());
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        fs::last_write_time(path, old);

        ASSERT_TRUE(DownloadPackageFile(proto, file)) << proto.LastError();
        EXPECT_EQ(ReadFile(path), c.keptAsItWas ? marker : served);
        EXPECT_EQ(fs::last_write_time(path) == old, c.keptAsItWas);
        EXPECT_EQ(ReadFile(path + ".digest"), "SHA1:" + file.sha1.utf8_string());
        EXPECT_TRUE(TemporaryDownloads().empty());
    }
    EXPECT_TRUE(task.errors.empty());
    EXPECT_TRUE(proto.Quit());
}

TEST_F(PackageCommands, CancelInsideADownloadLeavesNoFileAndNoMessage)
{
    // One byte at a time, so the cancellation lands while the archive is arriving.
    StartServer({"--fault", "GET PACKAGE *=trickle:5"});
    CancelAtProgressTask task;
    Trust(task);
    ProtocolClient proto(&task);
    EXPECT_FALSE(Fetch(proto));
    EXPECT_EQ(fetched, nullptr);
    EXPECT_TRUE(task.cancelled);
    EXPECT_TRUE(task.errors.empty()) << task.errors[0].second;
    EXPECT_TRUE(log.Contains("Downloading demo-browser.zip")) << log.Text();
    EXPECT_TRUE(TemporaryDownloads().empty());
    std::unique_ptr<AgentConfiguration> after = BuildFrom(document);
    for (const char* id : {"demo-browser", "demo-office"})
        EXPECT_TRUE(FileIsMissing(PackageOf(*after, id).file, true)) << id;
}

TEST_F(PackageCommands, CancelInsideAnExtractionStopsBeforeTheNextEntryAndSaysNothing)
{
    StartServer();
    CancellingTask task;
    Trust(task);
    task.cancelAtStep = kStepExtracting;
    ProtocolClient proto(&task);
    EXPECT_FALSE(Fetch(proto));
    EXPECT_EQ(fetched, nullptr);
    EXPECT_TRUE(task.errors.empty()) << task.errors[0].second;
    EXPECT_FALSE(log.Contains("Unable to extract package")) << log.Text();
    EXPECT_TRUE(log.Contains("Extract demo-browser")) << log.Text();
    EXPECT_FALSE(log.Contains("Extract demo-office")) << log.Text();
    std::unique_ptr<AgentConfiguration> after = BuildFrom(document);
    EnginePackage& browser = PackageOf(*after, "demo-browser");
    EXPECT_FALSE(Installed(browser));
    EXPECT_FALSE(Exists(browser.directory.utf8_string() + "/README.txt"));
    // The downloads themselves were whole and confirmed: they stay for the next run.
    for (const char* id : {"demo-browser", "demo-office"})
        EXPECT_FALSE(FileIsMissing(PackageOf(*after, id).file, true)) << id;
}

// A damaged archive fails its extraction; the cached file goes only when its digest file does
// not confirm it as the configured version.
TEST_F(PackageCommands, FailedExtractionDropsOnlyAnUnconfirmedCachedFile)
{
    const std::string archive = content + "/packages/demo-office.zip";
    const std::string original = ReadFile(archive);
    std::string damaged = original;
    std::fill(damaged.begin() + static_cast<long>(damaged.size() / 4), damaged.end(), 'x');
    WriteFile(archive, damaged);
    const std::string originalDocument = document;
    const std::string confirmingDocument = [&] {
        std::string text = document;
        const std::string sha1 = Sha1Hex(original);
        text.replace(text.find(sha1), sha1.size(), Sha1Hex(damaged));
        return text;
    }();
    const struct {
        const char* name;
        const std::string& served;
        bool kept;
    } cases[] = {
        {"the document names the damaged bytes", confirmingDocument, true},
        {"the document names other bytes", originalDocument, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDataHome();
        WriteFile(content + "/config.json", c.served);
        StartServer();
        RecordingTask task;
        Trust(task);
        ProtocolClient proto(&task);
        EXPECT_FALSE(Fetch(proto));
        ASSERT_EQ(task.errors.size(), 1u);
        EXPECT_EQ(task.errors[0].first, ErrorClass::Local);
        const std::string& message = task.errors[0].second;
        EXPECT_EQ(message.rfind("Unable to extract package demo-office (", 0), 0u) << message;
        EXPECT_GT(message.size(), std::string("Unable to extract package demo-office ()").size()) << message;
        EXPECT_EQ(message.back(), ')');
        EXPECT_EQ(Exists(Cached("demo-office.zip")), c.kept);
        EXPECT_EQ(Exists(Cached("demo-office.zip.digest")), c.kept);
        EXPECT_TRUE(Exists(Cached("demo-browser.zip")));
        EXPECT_TRUE(Exists(Cached("demo-browser.zip.digest")));
    }
}

// A server patch that leaves no room for the package's digest.txt: the patcher succeeds, the
// package cannot be marked, and the installer has no text to add to the message.
TEST_F(PackageCommands, ExtractionFailureWithoutDetailIsTheBareMessage)
{
    const std::string mkpatch = BuiltProgram("corvane-mkpatch");
    ASSERT_TRUE(Exists(mkpatch)) << "build corvane-mkpatch first";
    const std::string archive = ReadFile(content + "/packages/demo-office.zip");
    const TempDir trees;
    for (const char* tree : {"old", "new"})
        fs::copy(std::string(CORVANE_SOURCE_DIR) + "/resources/demo/packages/demo-office", trees / tree,
                 fs::copy_options::recursive);
    WriteFile(trees / "old/digest.txt", "SHA1:" + Sha1Hex(archive));
    fs::create_directories(trees / "new/digest.txt");
    WriteFile(trees / "new/digest.txt/taken", "");
    ASSERT_EQ(RunProgram({mkpatch, trees / "old", trees / "new", content + "/packages/demo-office.patch"}).exitCode, 0);
    const std::string patch = ReadFile(content + "/packages/demo-office.patch");
    auto root = nlohmann::ordered_json::parse(document);
    auto& office = root["packages"]["demo-office"];
    office["patch_file"] = "demo-office.patch";
    office["patch_sha1"] = Sha1Hex(patch);
    office["patch_size"] = patch.size();
    document = root.dump(2);
    WriteFile(content + "/config.json", document);
    StartServer();

    RecordingTask task;

    Trust(task);
    ProtocolClient proto(&task);
    EXPECT_FALSE(Fetch(proto));
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0], std::make_pair(ErrorClass::Local, std::string("Unable to extract package demo-office")));
    // Both files are the versions the document names: they stay for the next attempt.
    EXPECT_EQ(ReadFile(Cached("demo-office.zip.digest")), "SHA1:" + Sha1Hex(archive));
    EXPECT_EQ(ReadFile(Cached("demo-office.patch.digest")), "SHA1:" + Sha1Hex(patch));
}

TEST_F(PackageCommands, EngineFilterIsTheEngineRoutingPicks)
{
    std::unique_ptr<AgentConfiguration> configuration = BuildFrom(document);
    ASSERT_TRUE(configuration && configuration->configured);
    const struct {
        const char* url;
        const char* engine;
        const char* filter;  // empty: none
    } cases[] = {
        // Without "zone-allow" the public engine takes whatever the others leave.
        {"", "", "public"},
        {"https://intranet.example.com/", "", "office"},
        {"https://legacy.example.com/app", "", "legacy"},
        {"https://intranet.example.com/", "office", "office"},
        // An engine named for the run takes it only when its zones accept the URL.
        {"https://intranet.example.com/", "legacy", ""},
        {"https://legacy.example.com/app", "Office", ""},
        {"https://www.example.org/", "", "public"},
        {"https://intranet.example.com/", "nosuch", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + "|" + c.engine);
        const EngineConfig* filter = EngineFilterFor(*configuration, c.url, c.engine);
        EXPECT_EQ(filter ? filter->id.utf8_string() : std::string(), c.filter);
    }
}

// The real task drives the sequence, as the application does.
class PackageRuns : public PackageCommands {
protected:
    PackageRuns()
    {
        host.configurationLoaded = true;
        host.certificateReview = ReviewWithDialogs(host);
        task.SetSequenceFactory([this] {
            return std::make_unique<ConfigurationSequence>(
                [this](std::unique_ptr<AgentConfiguration> configuration) { installed = std::move(configuration); },
                [this] { return held.get(); });
        });
    }
    void ServerChosen() override
    {
        task.SetParameters(parameters);
        host.fingerprints = fingerprints;
    }
    ~PackageRuns() override
    {
        WaitForRunEnd();
        wxTheApp->ProcessIdle();
    }
    void WaitForRunEnd()
    {
        ASSERT_TRUE(RunEventLoopUntil([this] { return !task.IsRunning(); }, 120)) << "the run hung";
    }

    RecordingHost host;
    ConnectionTask task{host, host};
    std::unique_ptr<AgentConfiguration> held;
    std::unique_ptr<AgentConfiguration> installed;
};

// A connection run filters by the engine routing picks for its URL (the home page when it has
// none) and engine name; an engine that does not take the URL leaves the run unfiltered.
TEST_F(PackageRuns, ConnectionRunFetchesThePackagesOfTheEngineAskedFor)
{
    const struct {
        const char* url;
        const char* engine;
        const char* logged;
        bool legacyFetched;
    } cases[] = {
        {"", "", "url='https://intranet.example.com/', engine=''", false},
        {"https://legacy.example.com/x", "legacy", "url='https://legacy.example.com/x', engine='legacy'", true},
        {"", "legacy", "url='https://intranet.example.com/', engine=''", false},
        {"", "nosuch", "url='https://intranet.example.com/', engine=''", false},
    };
    StartServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        ClearDataHome();
        installed.reset();
        LogCapture runLog;
        ASSERT_TRUE(task.StartConnect(c.url, c.engine));
        WaitForRunEnd();
        ASSERT_NE(installed, nullptr) << runLog.Text();
        EXPECT_TRUE(runLog.Contains(std::string("GetConfigInternal(getcfg=1, ") + c.logged + ")"))
            << runLog.Text();
        EXPECT_TRUE(Exists(Cached("demo-browser.zip")));
        EXPECT_TRUE(Exists(Cached("demo-office.zip")));
        EXPECT_EQ(Exists(Cached("demo-legacy.zip")), c.legacyFetched);
        EXPECT_EQ(Installed(PackageOf(*installed, "demo-legacy")), c.legacyFetched);
    }
}

// The run is complete before QUIT: a server that drops the connection instead of answering it
// gets a log line, and the user sees no error.
TEST_F(PackageRuns, FailingQuitAfterACompleteRunIsOnlyLogged)
{
    StartServer({"--fault", "QUIT=close-after:0"});
    std::vector<std::string> errors;
    host.onError = [&errors](const wxString& message) { errors.push_back(message.utf8_string()); };
    LogCapture runLog;
    GtestModalHook hook;  // an error box would be a failure
    ASSERT_TRUE(task.StartConnect(wxString(), wxString()));
    WaitForRunEnd();
    EXPECT_NE(installed, nullptr) << runLog.Text();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(runLog.Contains("QUIT failed after a complete run")) << runLog.Text();
    EXPECT_FALSE(runLog.Contains("CKwTask: event 505/0")) << runLog.Text();
}

// A URL the run opens may carry a password: the run's log line shows it masked.
TEST_F(PackageRuns, PasswordInTheUrlOfARunStaysOutOfTheLog)
{
    StartServer();
    LogCapture runLog;
    ASSERT_TRUE(task.StartConnect("https://jo:s3cret@intranet.example.com/", wxString()));
    WaitForRunEnd();
    EXPECT_TRUE(runLog.Contains("GetConfigInternal(getcfg=1, url='https://jo:******@intranet.example.com/', engine='office')"))
        << runLog.Text();
    EXPECT_EQ(runLog.Text().find("s3cret"), std::string::npos);
}

// Extraction alone works from the cache with the configuration held, without any connection:
// the server named in the settings does not exist.
TEST_F(PackageRuns, ExtractOnlyRunInstallsFromTheCacheWithoutConnecting)
{
    const struct {
        const char* session;
        bool openBrowser;
        bool legacyInstalled;
        const char* opened;
    } cases[] = {
        {"", true, false, "browser"},
        {"legacy", false, true, "https://legacy.example.com/a|legacy|peer-1"},
    };
    parameters.server = "127.0.0.1:1";
    ServerChosen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        ClearDataHome();
        held = BuildFrom(document);
        for (const char* id : {"demo-browser", "demo-office", "demo-legacy"})
            PlaceInCache(*held, id);
        host.opened.clear();
        LogCapture runLog;
        ASSERT_TRUE(task.StartOpen("https://legacy.example.com/a", c.session, "peer-1", true, false, c.openBrowser));
        WaitForRunEnd();
        EXPECT_TRUE(runLog.Contains("CKwTask: event 500/2")) << runLog.Text();
        EXPECT_TRUE(runLog.Contains("CKwTask: event 501/18")) << runLog.Text();
        EXPECT_FALSE(runLog.Contains("Resolving server name")) << runLog.Text();
        EXPECT_FALSE(runLog.Contains("new socket")) << runLog.Text();
        EXPECT_EQ(host.opened, std::vector<std::string>{c.opened});
        EXPECT_TRUE(host.failures.empty());
        EXPECT_TRUE(Installed(PackageOf(*held, "demo-browser")));
        EXPECT_TRUE(Installed(PackageOf(*held, "demo-office")));
        EXPECT_EQ(Installed(PackageOf(*held, "demo-legacy")), c.legacyInstalled);
        EXPECT_EQ(installed, nullptr);
    }
}

// The proxy side of a CONNECT that asks for credentials and then never ends its headers.
class HeaderStallingProxy {
public:
    HeaderStallingProxy()
    {
        thread = std::thread([this] {
            const int fd = listener.Accept();
            if (fd < 0)
                return;
            char buffer[4096];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string reply = "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic x\r\n";
            (void)::write(fd, reply.data(), reply.size());
            headersSent = true;
            char left;
            while (::read(fd, &left, 1) > 0) {
            }
            ::close(fd);
        });
    }
    ~HeaderStallingProxy() { thread.join(); }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(listener.Port()); }

    LoopbackListener listener;
    std::atomic<bool> headersSent{false};

private:
    std::thread thread;
};

// Cancelling is never an error, wherever the run waits: no message, no backup offer, no
// question about proxy credentials, no error in the log but the cancel, and the run ends.
TEST_F(PackageRuns, CancellingAtEveryWaitEndsTheRunWithoutAnError)
{
    enum Where { kServer, kFullQueue, kSilentTls, kTinyproxyToFullQueue, kStallingProxy };
    const struct {
        const char* name;
        Where where;
        std::vector<std::string> serverArgs;
        const char* marker;  // in the agent's log once the wait has begun
    } cases[] = {
        {"connect", kFullQueue, {}, "new socket"},
        {"proxy reply", kTinyproxyToFullQueue, {}, ""},
        {"proxy headers", kStallingProxy, {}, ""},
        {"handshake", kSilentTls, {}, "TCP connection succeded"},
        {"HELLO reply", kServer, {"--fault", "HELLO*=stall:600000"}, ">> HELLO"},
        {"SET reply", kServer, {"--fault", "SET SERVER*=stall:600000"}, ">> SET SERVER"},
        {"FEAT reply", kServer, {"--fault", "FEAT*=stall:600000"}, ">> FEAT"},
        {"AUTH reply", kServer, {"--fault", "AUTH*=stall:600000"}, ">> AUTH"},
        {"configuration", kServer, {"--fault", "GET KW-CONFIG=stall:600000"}, ">> GET KW-CONFIG"},
        {"package reply", kServer, {"--fault", "GET PACKAGE *=stall:600000"}, ">> GET PACKAGE"},
        {"inside a download", kServer, {"--fault", "GET PACKAGE *=trickle:100"}, "<< >"},
    };
    const TempDir backupDir;
    WriteFile(backupDir / "config.json", "{}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDataHome();
        host.configurationLoaded = false;  // a connection error would then offer the backup
        host.backupPath = wxString::FromUTF8(backupDir / "config.json");
        host.autoConnect = false;
        host.proxyQuestions = 0;
        std::vector<std::string> errors;
        host.onError = [&errors](const wxString& message) { errors.push_back(message.utf8_string()); };
        parameters.proxy = ProxyChoice{ProxyMode::None, wxString(), SensitiveValue(), wxString()};
        parameters.auth = AuthMethod::Password;
        parameters.user = kUser;
        parameters.password.SetText(kPassword);
        LoopbackListener fullQueue(0);
        fullQueue.FillAcceptQueue();
        const wxString unreachable = wxString::Format("127.0.0.1:%u", fullQueue.Port());
        std::unique_ptr<TlsTestServer> silent;
        std::unique_ptr<Tinyproxy> tinyproxy;
        std::unique_ptr<HeaderStallingProxy> stallingProxy;
        switch (c.where) {
        case kServer: StartServer(c.serverArgs); break;
        case kFullQueue: parameters.server = unreachable; break;
        case kSilentTls:
            silent = std::make_unique<TlsTestServer>(PeerBehaviour::Silent, SelfSigned({}));
            parameters.server = wxString::Format("127.0.0.1:%u", silent->Port());
            break;
        case kTinyproxyToFullQueue:
            tinyproxy = std::make_unique<Tinyproxy>();
            parameters.server = unreachable;
            ASSERT_TRUE(ChooseProxy(parameters.proxy, ProxyMode::Manual, wxString::FromUTF8(tinyproxy->HostPort()),
                                    parameters.server));
            break;
        case kStallingProxy:
            stallingProxy = std::make_unique<HeaderStallingProxy>();
            ASSERT_TRUE(ChooseProxy(parameters.proxy, ProxyMode::Manual,
                                    wxString::FromUTF8(stallingProxy->HostPort()), parameters.server));
            break;
        }
        ServerChosen();
        LogCapture runLog;
        GtestModalHook hook;  // any message box would be a failure
        ASSERT_TRUE(task.StartConnect(wxString(), wxString()));
        const auto waiting = [&] {
            switch (c.where) {
            case kTinyproxyToFullQueue: return tinyproxy->Log().find("CONNECT 127.0.0.1:") != std::string::npos;
            case kStallingProxy: return stallingProxy->headersSent.load();
            default: return runLog.Text().find(c.marker) != std::string::npos;
            }
        };
        const bool reached = RunEventLoopUntil(waiting, 60);
        ASSERT_NE(SplashOf(task), nullptr);
        SplashOf(task)->Abort();
        WaitForRunEnd();
        ASSERT_TRUE(reached) << runLog.Text();
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_FALSE(runLog.Contains("CKwTask: event 505/")) << runLog.Text();
        // The log says the run was cancelled, not what the interrupted step broke (a FEAT
        // without its reply looks like a server without the features the agent needs).
        EXPECT_TRUE(runLog.Contains("run cancelled by the user")) << runLog.Text();
        EXPECT_FALSE(runLog.Contains("IOError: ")) << runLog.Text();
        EXPECT_EQ(host.proxyQuestions, 0);
        EXPECT_EQ(host.quits, 1) << "the run ended: the dialog came back and was closed";
        host.quits = 0;
    }
}

}  // namespace
