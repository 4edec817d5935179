// SPDX-License-Identifier: MIT
// An open run installs the packages of the configuration the application holds while the event
// loop goes on asking that configuration what a URL lacks, as it does for every URL that arrives.
// The toolkit's base library only: it also runs under ThreadSanitizer, which would report the
// worker writing what the event loop reads.
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/PackageChecks.h"
#include "settings/AgentOptions.h"
#include "settings/AgentPaths.h"
#include "task/ConfigurationSequence.h"
#include "task/ConnectionTask.h"
#include "task/RunResults.h"
#include "task/TaskWindows.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// No windows, and an open run's end routed the way the application would: by asking the held
// configuration what the URL's engine still lacks.
struct RoutingHost : TaskWindows, RunResults {
    // Holds a reference, not a copy, so OpenUrl reads the very AgentConfiguration the test and the
    // run share; the host must not outlive it.
    explicit RoutingHost(AgentConfiguration& held) : configuration(held) {}
    // Both factories return null, so the run gets no dialog and no progress view.
    std::unique_ptr<ConnectionStartDialog> CreateConnectionDialog() override { return nullptr; }
    ProgressView* CreateProgressView() override { return nullptr; }
    // Warnings land in the same list as errors, so the test's single errors.empty() check covers
    // both.
    void ShowError(const wxString& message) override { errors.push_back(message.utf8_string()); }
    void ShowWarning(const wxString& message) override { errors.push_back(message.utf8_string()); }
    // Every offer and prompt below answers no, false or empty, so nothing in this host waits for a
    // user.
    bool OfferBackup(const wxString&) override { return false; }
    bool OfferToConnect(const wxString&) override { return false; }
    bool AskProxyCredentials(ProxyChoice&, const wxString&) override { return false; }
    bool ReviewCertificate(TlsChannel&) override { return false; }
    wxString AnswerChallenge(const wxString&) override { return {}; }
    // Hands out the host's own default-constructed options.
    AgentOptions& Options() override { return options; }
    bool StartInitialBrowser() override { return true; }
    void ReallyQuit() override {}
    wxString BackupConfigurationPath() override { return {}; }
    wxString BackupRefusal(const wxString&) override { return {}; }
    BackupInstall InstallBackupConfiguration(const wxString&, wxString&) override { return BackupInstall::NotConfigured; }
    // Records the URL, then asks the held configuration what the configuration named by `session`
    // still lacks, the same question the event loop asks in the test; the last argument is
    // ignored.
    void OpenUrl(const wxString& url, const wxString& session, const wxString&) override
    {
        // Out-parameter of FindMissingPackages, filled on each call and not read afterwards.
        bool onlyExtract = false;
        opened.push_back(url.utf8_string());
        // Overwritten on every call, so the last routed URL decides the value the test checks.
        stillMissing = FindMissingPackages(configuration, configuration.FindConfig(session, false), onlyExtract);
    }
    void OpenBrowser() override {}
    // Open failures also go to `errors`, so any of them fails the test's errors.empty() check.
    void ReportOpenFailure(const wxString& message, bool, const wxString&) override
    {
        errors.push_back(message.utf8_string());
    }

    AgentConfiguration& configuration;
    AgentOptions options;
    std::vector<std::string> opened;
    std::vector<std::string> errors;
    // Starts true, so EXPECT_FALSE(stillMissing) can only pass if OpenUrl actually ran and found
    // nothing missing.
    bool stillMissing = true;
};

// A ZIP archive of `files` small entries.
void WriteArchive(const std::string& path, int files)
{
    // The output stream must outlive the zip stream that writes through it, which the declaration
    // order gives.
    wxFFileOutputStream out(path);
    wxZipOutputStream zip(out);
    for (int i = 0; i < files; ++i) {
        // Entries are named dir/file-0.txt, dir/file-1.txt and so on, one per index.
        zip.PutNextEntry(wxString::Format("dir/file-%d.txt", i));
        // Each entry is 200 copies of one letter picked by index: i = 0 gives 'a', i = 27 gives
        // 'b'.
        const std::string text(200, static_cast<char>('a' + i % 26));
        zip.Write(text.data(), text.size());
    }
    // A gtest ASSERT in a void helper returns from the helper only; the failure is recorded and
    // the calling test goes on.
    ASSERT_TRUE(zip.Close());
}

class OpenRunConfiguration : public testing::Test {
protected:
    void SetUp() override
    {
        // The program directory gets an empty file named portable-flag before AgentPaths is reset
        // to that directory.
        const fs::path program = root / "program";
        fs::create_directories(program);
        std::ofstream(program / "portable-flag").close();
        AgentPaths::Get().ResetForTests(wxString::FromUTF8(program.string()));
    }
    void TearDown() override
    {
        // The reset with no argument comes before remove_all, so later tests don't keep paths
        // inside the deleted tree.
        AgentPaths::Get().ResetForTests();
        fs::remove_all(root);
    }

    // Two engines with a package each, fetched only for their engine, the archives already in
    // the cache: an extraction-only run installs them without any server.
    std::unique_ptr<AgentConfiguration> CachedConfiguration()
    {
        // Archives are first written here under their package ids, then copied to wherever the
        // configuration places its cached files.
        const fs::path staging = root / "staging";
        fs::create_directories(staging);
        std::string packages;
        for (const char* id : {"office", "legacy"}) {
            const std::string archive = (staging / (std::string(id) + ".zip")).string();
            WriteArchive(archive, 40);
            // Joins one JSON entry per package with commas; the size is that of the archive just
            // written, and the sha1 text is repeated in the .digest file below.
            packages += std::string(packages.empty() ? "" : ",") + "\"" + id + "\": {\"name\": \"" + id +
                        "\", \"prefetch\": false, \"file\": \"" + id + ".zip\", \"sha1\": \"00" + id + "\", \"size\": " +
                        std::to_string(fs::file_size(archive)) + "}";
        }
        // Each config lists only its own package and URL pattern, so installing one engine leaves
        // the other missing.
        const std::string document =
            R"({"packages": {)" + packages + R"(}, "configs": {
                "office": {"name": "Office", "urls": ["https://office.example/*"], "packages": ["office"],
                           "env": {"TN_ENGINE_TYPE": "worker"}},
                "legacy": {"name": "Legacy", "urls": ["https://legacy.example/*"], "packages": ["legacy"],
                           "env": {"TN_ENGINE_TYPE": "worker"}}}})";
        wxMemoryBuffer bytes;
        bytes.AppendData(document.data(), document.size());
        NoCacheState none;
        auto configuration = AgentConfiguration::FromDocument(bytes, none);
        // PackageAt returns null past the last package, which ends the loop.
        for (size_t i = 0; EnginePackage* package = configuration->PackageAt(i); ++i) {
            const fs::path cached(package->file.localPath.utf8_string());
            fs::create_directories(cached.parent_path());
            fs::copy_file(staging / (package->id.utf8_string() + ".zip"), cached);
            // The sidecar holds "SHA1:" followed by the configured sha1 text, the same value the
            // document gave.
            std::ofstream(cached.string() + ".digest") << "SHA1:" << package->file.sha1.utf8_string();
        }
        return configuration;
    }

    // A per-process directory name keeps parallel test processes out of each other's files.
    const fs::path root = fs::temp_directory_path() / ("open-run-" + std::to_string(::getpid()));
};

TEST_F(OpenRunConfiguration, EventLoopAsksWhatIsMissingWhileTheRunInstalls)
{
    std::unique_ptr<AgentConfiguration> held = CachedConfiguration();
    ASSERT_TRUE(held && held->configured);
    EngineConfig* office = held->FindConfig("office", false);
    EngineConfig* legacy = held->FindConfig("legacy", false);
    ASSERT_NE(office, nullptr);
    ASSERT_NE(legacy, nullptr);
    bool onlyExtract = false;
    // Before the run, office lacks its package but needs only extraction, as the archive is
    // already cached.
    ASSERT_TRUE(FindMissingPackages(*held, office, onlyExtract));
    EXPECT_TRUE(onlyExtract) << "the archives are in the cache";

    RoutingHost host(*held);
    ConnectionTask task(host, host);
    // The sequence takes its configuration from `held` and its first callback drops any
    // configuration passed to it, so the run and the event loop work on one object.
    task.SetSequenceFactory([&held] {
        return std::make_unique<ConfigurationSequence>([](std::unique_ptr<AgentConfiguration>) {},
                                                       [&held] { return held.get(); });
    });
    ASSERT_TRUE(task.StartOpen("https://office.example/a", "office", "peer-1", true, false, false));
    // What a URL for the other engine, arriving meanwhile, makes the event loop do.
    while (task.IsRunning()) {
        (void)FindMissingPackages(*held, legacy, onlyExtract);
        (void)FindMissingPackages(*held, office, onlyExtract);
        // Events the worker posts are handled here, between the reads of the held configuration
        // that run alongside the installation.
        wxTheApp->ProcessPendingEvents();
        std::this_thread::yield();
    }
    // One more pass handles anything queued as the run stopped, before the results are checked.
    wxTheApp->ProcessPendingEvents();

    // The streamed message is built only on failure, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://office.example/a"});
    EXPECT_FALSE(host.stillMissing) << "the held configuration sees the run's packages when the URL is routed";
    // Legacy was never opened, so its package is still missing after the run.
    EXPECT_TRUE(FindMissingPackages(*held, legacy, onlyExtract)) << "only the URL's engine was served";
}

}  // namespace
