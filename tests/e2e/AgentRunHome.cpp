// SPDX-License-Identifier: MIT
#include "e2e/AgentRunHome.h"

#include "support/Bytes.h"
#include "support/PrivateHome.h"

#include <regex>

namespace fs = std::filesystem;

// home is declared before content, so it is built first and content can be derived from it. The
// copied demo gets a users.json with the single user demo and kPassword, and config.json is kept
// in document so that successive DeclarePackage edits build on one another.
AgentRunHome::AgentRunHome() : content(home / "content")
{
    MakePrivateHome(home);
    fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
    WriteFile(content + "/users.json", std::string(R"({"demo": {"password": ")") + kPassword + "\"}}");
    document = ReadFile(content + "/config.json");
}

std::map<std::string, std::string> AgentRunHome::Environment() const
{
    auto env = PrivateHomeEnvironment(home);
    // Each proxy variable is overwritten, so a proxy from the test's own environment never reaches
    // the agent.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
        env[name] = "\x01";
    return env;
}

bool AgentRunHome::StartServer(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--content", content});
    // A directory of its own each time: a stopped server's output names its old port.
    server.reset();
    // Each TempDir sits on the heap, so its address holds as the vector grows, and all of them are
    // kept until this object ends. The previous server was reset first, so it is gone before the
    // next one is made.
    serverDirs_.push_back(std::make_unique<TempDir>());
    server = std::make_unique<DevServer>(*serverDirs_.back(), args);
    if (!server->Started())
        return false;
    WriteFile(home / "config/Halvorn/Corvane.conf", "[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n" +
                                                        ServerName() + "=" + server->Fingerprint() + "\n");
    return true;
}

std::string AgentRunHome::ServerName() const
{
    return "127.0.0.1:" + std::to_string(server->Port());
}

std::vector<std::string> AgentRunHome::AgentArgs() const
{
    // Per the agent's help, -O connects without starting the browser.
    return {BuiltProgram("corvane-agent"), "-O", "-s", ServerName(), "-l", "demo", "-w", kPassword};
}

std::string AgentRunHome::LogPath() const
{
    return home / "data/Corvane/data/agent.log";
}

std::string AgentRunHome::Log() const
{
    return Exists(LogPath()) ? ReadFile(LogPath()) : std::string();
}

void AgentRunHome::ClearLog() const
{
    fs::remove(LogPath());
}

std::string AgentRunHome::LastStep() const
{
    // A line such as "3/7: unpacking" sets last to "unpacking". The loop keeps only the final
    // match, and a missing log leaves the placeholder.
    static const std::regex step("\\d+/\\d+: ([^\n]*)");
    const std::string log = Log();
    std::string last = "(before the first step)";
    for (auto it = std::sregex_iterator(log.begin(), log.end(), step); it != std::sregex_iterator(); ++it)
        last = (*it)[1].str();
    return last;
}

void AgentRunHome::ReplacePackage(const std::string& id, const std::vector<ZipItem>& items)
{
    WriteZip(Archive(id), items);
    DeclarePackage(id);
}

void AgentRunHome::DeclarePackage(const std::string& id)
{
    const std::string bytes = ReadFile(Archive(id));
    // The groups keep the text up to the digest's opening quote and the text between digest and
    // size, so only the hex digest and the size change. For example, an archive of 1234 bytes
    // becomes "size": 1234. sha1 must come before any closing brace of the entry, and without a
    // match document is written back unchanged.
    const std::regex declared("(\"" + id + "\": \\{[^}]*\"sha1\": \")[0-9a-f]*(\",\\s*\"size\": )\\d+");
    std::smatch match;
    if (std::regex_search(document, match, declared))
        document = match.prefix().str() + match[1].str() + Sha1Hex(bytes) + match[2].str() +
                   std::to_string(bytes.size()) + match.suffix().str();
    WriteFile(content + "/config.json", document);
}

std::vector<fs::path> AgentRunHome::FilesUnder(const fs::path& root) const
{
    std::vector<fs::path> files;
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

std::map<std::string, fs::path> AgentRunHome::InstalledPackages() const
{
    std::map<std::string, fs::path> installed;
    for (const fs::path& file : FilesUnder(home / "data"))
        if (file.filename() == "digest.txt")
            installed[file.parent_path().filename().string()] = file.parent_path();
    return installed;
}

std::string AgentRunHome::DifferenceFromArchive(const std::string& archive, const fs::path& directory) const
{
    TempDir unpacked;
    const ProcessResult unzip = RunProgram({"unzip", "-q", "-o", archive, "-d", unpacked.Path()});
    if (unzip.exitCode != 0)
        return "unzip failed: " + unzip.output;
    TreeSnapshot installed = SnapshotTree(directory.string());
    // digest.txt is checked on its own against SHA1:<hex of the archive bytes>, then dropped, so
    // it is neither reported as extra nor compared with the archive.
    const std::string digest = installed["digest.txt"];
    installed.erase("digest.txt");
    const TreeSnapshot expected = SnapshotTree(unpacked.Path());
    std::string difference;
    if (digest != "SHA1:" + Sha1Hex(ReadFile(archive)))
        difference += "digest.txt holds '" + digest + "'\n";
    for (const auto& [path, what] : expected) {
        const auto found = installed.find(path);
        if (found == installed.end())
            difference += "missing " + path + "\n";
        else if (found->second != what)
            difference += "differs " + path + "\n";
    }
    for (const auto& [path, what] : installed)
        if (expected.count(path) == 0)
            difference += "extra " + path + "\n";
    return difference;
}

std::vector<fs::path> AgentRunHome::TemporaryFiles() const
{
    std::vector<fs::path> found;
    if (!fs::exists(home / "data"))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(home / "data")) {
        const std::string name = entry.path().filename().string();
        // rfind(…, 0) == 0 tests for a prefix. A name that is just ".part" does not count, and
        // directories match like files.
        if (name.rfind("download-", 0) == 0 || name.find(".tmp-") != std::string::npos ||
            name.find(".delete-") != std::string::npos ||
            (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0))
            found.push_back(entry.path());
    }
    return found;
}

fs::path AgentRunHome::Backup() const
{
    for (const fs::path& file : FilesUnder(home / "data"))
        if (file.filename() == "config.json")
            return file;
    return fs::path();
}

void AgentRunHome::ForgetEverything() const
{
    fs::remove_all(home / "data");
    fs::create_directories(home / "data");
}
