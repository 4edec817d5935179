// SPDX-License-Identifier: MIT
// One agent's private home and the development server it connects to, for tests that run
// the real agent again and again and look at what it left on disk: the installed packages
// against their archives, the cache, the backup configuration and the temporary files.
#pragma once

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeFiles.h"
#include "support/DevServerHarness.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AgentRunHome {
public:
    static constexpr char kPassword[] = "Pw-7b1e-unlikely";

    AgentRunHome();

    // A private home, and no proxy from the test's own environment.
    std::map<std::string, std::string> Environment() const;
    // The server with `args` on the content directory, its certificate accepted already, the
    // run's notification turned off.
    bool StartServer(std::vector<std::string> args = {});
    std::string ServerName() const;
    std::vector<std::string> AgentArgs() const;

    std::string Log() const;
    std::string LogPath() const;
    // Each run starts the log afresh: removing it keeps the last run's lines out of the next.
    void ClearLog() const;
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // The last "n/m: step" line of the log, for telling where a run was.
    std::string LastStep() const;

    // Replaces packages/<id>.zip of the content with `items` and declares its size and digest
    // in the served document.
    void ReplacePackage(const std::string& id, const std::vector<ZipItem>& items);
    // Declares the size and digest of the archive now in packages/<id>.zip.
    void DeclarePackage(const std::string& id);
    std::string Archive(const std::string& id) const { return content + "/packages/" + id + ".zip"; }

    std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& root) const;
    // Package directories that carry digest.txt (what the agent counts as installed), by id.
    std::map<std::string, std::filesystem::path> InstalledPackages() const;
    // Empty when `directory` holds exactly the files of the package's archive (beside
    // digest.txt, which names the archive's digest); otherwise what differs.
    std::string DifferenceFromArchive(const std::string& archive, const std::filesystem::path& directory) const;
    // Files and directories a run leaves only while it is in progress.
    std::vector<std::filesystem::path> TemporaryFiles() const;
    std::filesystem::path Backup() const;
    // Removes the data directory (cache, packages, backup, log).
    void ForgetEverything() const;

    TempDir home;
    std::string content;
    std::string document;
    std::unique_ptr<DevServer> server;

private:
    std::vector<std::unique_ptr<TempDir>> serverDirs_;
};
