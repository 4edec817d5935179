// SPDX-License-Identifier: MIT
#include "config/PackageCache.h"

#include "base/FileUtils.h"
#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "base/PrivateFiles.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/DirectoryKinds.h"
#include "config/PackageFile.h"
#include "config/PathNames.h"
#include "config/TolerantJsonReader.h"
#include "settings/AgentPaths.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

namespace {

using Json = nlohmann::ordered_json;

// cache.json holds two objects, "packages" and "cache", each mapping a name to the stamp of when
// it was last part of a configuration; each cached file has a ".digest" file beside it.
constexpr char kCacheJsonName[] = "cache.json";
constexpr char kPackagesMember[] = "packages";
constexpr char kCacheMember[] = "cache";
constexpr char kDigestSuffix[] = ".digest";
constexpr int kJsonIndent = 3;
// Kept 32-bit, so TtlSpan widens to 64 bits before it multiplies.
constexpr int32_t kSecondsPerDay = 86400;

wxString CacheJsonPath()
{
    // Used only to test for and read cache.json; WriteCacheJson resolves the same name on its own.
    return ResolveDirectory(DirectoryKind::kData, kCacheJsonName, false);
}

// Forces the state and state[name] to be objects, replacing any other value either held, so a
// member that was edited into an array or a number is discarded and keys can then be inserted.
Json& ObjectMember(Json& state, const char* name)
{
    if (!state.is_object())
        state = Json::object();
    Json& member = state[name];
    if (!member.is_object())
        member = Json::object();
    return member;
}

// Adds `names` missing from `object` with `stamp`; looks each up in a set, since the ordered
// object finds a key by walking all of its members.
void AddMissingMembers(Json& object, const wxArrayString& names, int64_t stamp)
{
    std::set<std::string> known;
    for (const auto& item : object.items())
        known.insert(item.key());
    for (const wxString& name : names) {
        const std::string key = name.utf8_string();
        // insert reports false for a name that is already known, so duplicates in `names` are
        // added once and existing members keep their older stamps instead of being refreshed to
        // now.
        if (known.insert(key).second)
            object.push_back({key, stamp});
    }
}

// Lists entry names, hidden ones included; a directory that cannot be opened gives an empty list
// rather than an error.
wxArrayString ListDirectory(const wxString& path, int flags)
{
    wxArrayString names;
    wxDir dir(path);
    if (!dir.IsOpened())
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxString(), flags | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
        names.push_back(name);
    return names;
}

// Succeeds at once when the data directory exists; otherwise it creates the directory, and on
// failure it reports errno through strerror, converted from the local encoding.
bool CreateDataDir(wxString& errorOut)
{
    const wxString dir = AgentPaths::Get().DataDir();
    if (wxFileName::DirExists(dir))
        return true;
    LogPrintfWide("Creating user directory %s", dir);
    if (MakePrivateDirectories(dir))
        return true;
    errorOut = wxString::Format(_("An error occurred while creating user directory %s: %s."), dir,
                                wxString(strerror(errno), wxConvLocal));
    return false;
}


// The digest is removed before the file it describes. A failed removal is only logged, and the
// entry in cache.json is left as it is, because the state is only read here.
void RemoveExpiredFile(const wxString& cacheDir, const wxString& name)
{
    const wxString path = cacheDir + wxFILE_SEP_PATH + name;
    if (!wxFileName::FileExists(path))
        return;
    const wxString digest = path + kDigestSuffix;
    if (wxFileName::FileExists(digest)) {
        LogPrintfWide("Removing digest file %s ", digest);
        if (!wxRemoveFile(digest))
            LogPrintfWide("Failed to remove digest file %s.", digest);
    }
    LogPrintfWide("Removing old cache file %s ", path);
    if (!wxRemoveFile(path))
        LogPrintfWide("Failed to remove old cache file %s.", path);
}

// Removes the whole tree; a name that exists only as a plain file is skipped, because DirExists
// fails for it.
void RemoveExpiredPackage(const wxString& packagesDir, const wxString& name)
{
    const wxString path = packagesDir + wxFILE_SEP_PATH + name;
    if (!wxFileName::DirExists(path))
        return;
    LogPrintfWide("Removing old package dir %s ", path);
    if (!DeleteTree(path))
        LogPrintfWide("Failed to remove old package dir %s.", path);
}

// Names the configuration itself uses (its packages, their archives and patches): whatever
// their stamp says, the run that installed them must find them in place.
struct NamesInUse {
    wxArrayString packages;
    wxArrayString files;
};

// Only package IDs and file names are collected, and ForEachExpired compares them to the stamped
// names by exact string match.
NamesInUse CollectNamesInUse(const AgentConfiguration& configuration)
{
    NamesInUse names;
    for (const auto& package : configuration.packages) {
        names.packages.push_back(package->id);
        names.files.push_back(package->file.file);
        if (package->patch)
            names.files.push_back(package->patch->file);
    }
    return names;
}

// Calls `remove` for every member whose stamp is below `limit` and that `inUse` does not name.
// Names come from a file the user can edit, so only plain names are taken: anything else could
// reach outside the directory.
template <typename Remove>
void ForEachExpired(const Json& state, const char* member, int64_t limit, const wxArrayString& inUse, Remove remove)
{
    // A missing member, or one that is not an object, means nothing expires.
    const auto list = state.find(member);
    if (list == state.end() || !list->is_object())
        return;
    for (const auto& item : list->items()) {
        const wxString name = wxString::FromUTF8(item.key());
        // Only integer stamps can expire, so an entry stamped with a string or a floating-point
        // value is never removed.
        if (item.value().is_number_integer() && item.value().get<int64_t>() < limit && IsPlainName(name) &&
            !ArrayContains(inUse, name))
            remove(name);
    }
}

// The span of `ttlDays` in seconds, as a 32-bit number the way other installed versions compute
// it; false when it is negative or does not fit, which means: never clean up.
bool TtlSpan(int32_t ttlDays, int32_t& span)
{
    // The product is computed in 64 bits: 30 days gives 2592000 seconds, while 24856 days gives
    // 2147558400, which is above 2147483647, so the result is false.
    const int64_t seconds = static_cast<int64_t>(ttlDays) * kSecondsPerDay;
    if (ttlDays < 0 || seconds > std::numeric_limits<int32_t>::max())
        return false;
    span = static_cast<int32_t>(seconds);
    return true;
}

}  // namespace

namespace {

// One agent runs per user and no run starts while another is in progress, so a download file
// in the user's own cache, or a directory being extracted or moved aside in the user's own
// packages directory, is what an agent that ended in the middle of a run left. The shared
// directories may hold another user's work in progress and are left alone.
void RemoveAbandonedWork()
{
    // Resolves the root of a directory kind and turns it into a filesystem path through the wx
    // file-name encoding.
    const auto directory = [](DirectoryKind kind) {
        return std::filesystem::path(static_cast<const char*>(ResolveDirectory(kind, wxString(), false).fn_str()));
    };
    // In the cache only names that begin with the download prefix count; in packages any name
    // containing ".tmp-" or ".delete-" counts, which are the markers the installer gives a tree
    // being extracted or moved aside.
    const auto abandoned = [](const std::string& name, bool packages) {
        if (!packages)
            return name.rfind(kTemporaryDownloadPrefix, 0) == 0;
        return name.find(".tmp-") != std::string::npos || name.find(".delete-") != std::string::npos;
    };
    for (const bool packages : {false, true}) {
        std::error_code error;
        const std::filesystem::path root = directory(packages ? DirectoryKind::kUserPackages : DirectoryKind::kUserCache);
        // Errors go into error_code instead of being thrown: a missing directory ends the loop at
        // once, and an iteration error stops the scan of that directory.
        for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code removal;
            // A failed removal is silent; remove_all returns the number of entries removed, so
            // only actual removals are logged.
            if (abandoned(name, packages) && std::filesystem::remove_all(it->path(), removal) > 0)
                LogPrintf("Removed what an ended run left: %s", name.c_str());
        }
    }
}

}  // namespace

bool PrepareUserDirectories(wxString& errorOut)
{
    FrameworkErrorScope quiet;
    // Abandoned work is removed only once the data directory exists; if it cannot be created,
    // nothing is removed.
    if (!CreateDataDir(errorOut))
        return false;
    RemoveAbandonedWork();
    return true;
}

bool CachedFileIsMissingAt(const PackageFile& file, const wxString& path)
{
    // An invalid descriptor counts as present, so a file whose name is not plain is never fetched.
    if (!file.IsValid())
        return false;
    FrameworkErrorScope quiet;
    std::error_code error;
    // A size error, as for an absent file, or a size that differs from the declared one counts as
    // missing without the digest file being read.
    const auto size = std::filesystem::file_size(static_cast<const char*>(path.fn_str()), error);
    if (error || static_cast<uint64_t>(size) != file.size)
        return true;
    return !FileHoldsDigest(path + kDigestSuffix, file.sha1);
}

bool FileIsMissing(PackageFile& file, bool force)
{
    // `force` drops the stored answer so that the disk is checked again.
    if (force)
        file.missingKnown = false;
    if (file.missingKnown)
        return file.missing;
    bool missing = CachedFileIsMissingAt(file, file.localPath);
    AgentPaths& paths = AgentPaths::Get();
    // The user cache is tried as a second place only when a shared or cache directory is set. When
    // that copy is intact, localPath moves there, so later readers use it.
    if (missing && (!paths.SharedDir().empty() || !paths.CacheDir().empty())) {
        const wxString userCopy = ResolveDirectory(DirectoryKind::kUserCache, file.file, true);
        if (!CachedFileIsMissingAt(file, userCopy)) {
            file.localPath = userCopy;
            missing = false;
        }
    }
    // The answer stays stored on the descriptor until `force` or ForgetPackageAnswers clears it.
    file.missing = missing;
    file.missingKnown = true;
    return missing;
}

void ReadCacheJson(AgentConfiguration& configuration)
{
    FrameworkErrorScope quiet;
    const wxString path = CacheJsonPath();
    // A missing cache.json is rebuilt from the directories, with every entry found stamped now.
    if (!wxFileName::FileExists(path)) {
        RebuildCacheJson(configuration);
        return;
    }
    wxFFile file(path, "rb");
    wxString text;
    // The encoding is detected by wxConvAuto; a file that cannot be read is treated like a missing
    // one.
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvAuto())) {
        LogPrintfWide("Couldn't read %s.", path);
        RebuildCacheJson(configuration);
        return;
    }
    TolerantJsonReader reader;
    Json parsed;
    const int errors = reader.Parse(text.utf8_string(), parsed);
    // What was read up to an error is kept; the rebuild only adds what is missing.
    if (parsed.is_object())
        configuration.cacheState = std::move(parsed);
    // After parse errors the rebuild adds the directory entries that the partial read lacks, and
    // keeps the stamps that were read.
    if (errors > 0) {
        LogPrintf("There have been errors parsing cache.json");
        RebuildCacheJson(configuration);
    }
}

void RebuildCacheJson(AgentConfiguration& configuration)
{
    FrameworkErrorScope quiet;
    LogPrintf("Creating new cache.json.");
    // Only the user's own packages and cache directories are listed, never the shared ones.
    const wxString packagesDir = ResolveDirectory(DirectoryKind::kUserPackages, wxString(), true);
    const wxString cacheDir = ResolveDirectory(DirectoryKind::kUserCache, wxString(), true);
    const int64_t now = CurrentCacheTimeStamp();
    AddMissingMembers(ObjectMember(configuration.cacheState, kPackagesMember), ListDirectory(packagesDir, wxDIR_DIRS),
                      now);
    wxArrayString files;
    for (const wxString& name : ListDirectory(cacheDir, wxDIR_FILES)) {
        // Digest files are left out, so only cached files get stamps; RemoveExpiredFile removes
        // each digest together with its file.
        if (!name.EndsWith(kDigestSuffix))
            files.push_back(name);
    }
    AddMissingMembers(ObjectMember(configuration.cacheState, kCacheMember), files, now);
}

bool WriteCacheJson(AgentConfiguration& configuration)
{
    FrameworkErrorScope quiet;
    // Indented by three spaces; ordered_json keeps members in their insertion order.
    const std::string text = configuration.cacheState.dump(kJsonIndent);
    // Written with access for the owner only; the result is both logged and returned.
    const bool written = WriteTextFile(ResolveDirectory(DirectoryKind::kData, kCacheJsonName, true),
                                       wxString::FromUTF8(text), FileAccess::kOwnerOnly);
    LogPrintf(written ? "Wrote cache.json." : "Failed to write cache.json.");
    return written;
}

void CleanUpExpiredCache(const AgentConfiguration& configuration, int32_t ttlDays)
{
    FrameworkErrorScope quiet;
    const wxString cacheDir = ResolveDirectory(DirectoryKind::kUserCache, wxString(), true);
    const int64_t now = CurrentCacheTimeStamp();
    int32_t span = 0;
    // A negative TTL, or one too large for 32 bits, removes nothing at all.
    if (!TtlSpan(ttlDays, span)) {
        LogPrintf("TTL for cache.json: %i is out of range: nothing is cleaned up", static_cast<int>(ttlDays));
        return;
    }
    // Example: with now at 1000000 and a TTL of 1 day, the limit is 913600; an entry stamped
    // 913599 is removed and one stamped 913600 is kept.
    const int64_t limit = now - span;
    LogPrintf("TTL for cache.json: %i, limit: %u", static_cast<int>(ttlDays), static_cast<unsigned>(limit));
    // Names the current configuration uses are kept whatever their stamps, so cleanup never
    // deletes what this run is about to use.
    const NamesInUse inUse = CollectNamesInUse(configuration);
    // Cached files are removed before package directories, and each is checked against its own
    // list of names in use.
    ForEachExpired(configuration.cacheState, kCacheMember, limit, inUse.files,
                   [&cacheDir](const wxString& name) { RemoveExpiredFile(cacheDir, name); });
    const wxString packagesDir = ResolveDirectory(DirectoryKind::kUserPackages, wxString(), true);
    ForEachExpired(configuration.cacheState, kPackagesMember, limit, inUse.packages,
                   [&packagesDir](const wxString& name) { RemoveExpiredPackage(packagesDir, name); });
}

namespace {

// Adapts the free functions to the CacheStateStore interface.
class CacheJsonFile : public CacheStateStore {
public:
    void Read(AgentConfiguration& configuration) override { ReadCacheJson(configuration); }
    bool Write(AgentConfiguration& configuration) override { return WriteCacheJson(configuration); }
};

}  // namespace

CacheStateStore& CacheJsonStore()
{
    // A function-local static: one instance for the whole process, created on the first call.
    static CacheJsonFile store;
    return store;
}
