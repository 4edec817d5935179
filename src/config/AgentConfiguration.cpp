// SPDX-License-Identifier: MIT
#include "config/AgentConfiguration.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "config/CacheStateFile.h"
#include "config/ConfigDocument.h"
#include "config/DirectoryKinds.h"
#include "config/JsonReadings.h"
#include "config/PathVariables.h"
#include "config/RoutingIndex.h"
#include "config/UserSettings.h"

#include <wx/ffile.h>

#include <string>
#include <unordered_map>

namespace {

using Json = nlohmann::ordered_json;

const Json& Section(const Json& root, const char* name)
{
    static const Json kEmpty = Json::object();
    const auto it = root.find(name);
    return it != root.end() && it->is_object() ? *it : kEmpty;
}

// Sets many members of an object at once. The ordered map finds a key by walking all members,
// which would make stamping thousands of packages quadratic.
class StampSetter {
public:
    StampSetter(Json& object, int64_t seconds) : members(object.get_ref<Json::object_t&>()), stamp(seconds)
    {
        for (size_t i = 0; i < members.size(); ++i)
            index.emplace((members.begin() + static_cast<ptrdiff_t>(i))->first, i);
    }

    void Set(const wxString& key)
    {
        const std::string utf8 = key.utf8_string();
        const auto [it, added] = index.try_emplace(utf8, members.size());
        if (added)
            members.emplace_back(utf8, stamp);
        else
            (members.begin() + static_cast<ptrdiff_t>(it->second))->second = stamp;
    }

private:
    Json::object_t& members;
    int64_t stamp;
    std::unordered_map<std::string, size_t> index;
};

void ObjectMember(Json& state, const char* name)
{
    Json& member = state[name];
    if (!member.is_object())
        member = Json::object();
}

}  // namespace

AgentConfiguration::AgentConfiguration() = default;
AgentConfiguration::~AgentConfiguration() = default;

const RoutingIndex& AgentConfiguration::Routing() const
{
    std::call_once(routingMade_, [this] { routing_ = std::make_unique<RoutingIndex>(engines); });
    return *routing_;
}

std::unique_ptr<AgentConfiguration> AgentConfiguration::FromDocument(const wxMemoryBuffer& bytes,
                                                                     CacheStateStore& cacheStore)
{
    auto configuration = std::make_unique<AgentConfiguration>();
    configuration->document = bytes;
    Json root;
    configuration->configured = ReadConfigDocument(bytes.GetData(), bytes.GetDataLen(), root);
    if (!configuration->configured)
        return configuration;
    {
        const DirectoryResolutionScope resolveOnce;
        configuration->Read(root);
    }
    configuration->SetUpCacheState(cacheStore);
    return configuration;
}

std::unique_ptr<AgentConfiguration> AgentConfiguration::FromBackupFile(const wxString& path)
{
    auto configuration = std::make_unique<AgentConfiguration>();
    wxMemoryBuffer bytes;
    {
        FrameworkErrorScope quiet;
        wxFFile file(path, "rb");
        const wxFileOffset length = file.IsOpened() ? file.Length() : wxInvalidOffset;
        if (length == wxInvalidOffset || static_cast<unsigned long long>(length) > kMaxDocumentBytes) {
            LogPrintfWide("Couldn't read the configuration backup %s", path);
            return configuration;
        }
        const auto size = static_cast<size_t>(length);
        if (file.Read(bytes.GetWriteBuf(size), size) != size) {
            LogPrintfWide("Couldn't read the configuration backup %s", path);
            return configuration;
        }
        bytes.UngetWriteBuf(size);
    }
    configuration->document = bytes;
    Json root;
    configuration->configured = ReadConfigDocument(bytes.GetData(), bytes.GetDataLen(), root);
    if (configuration->configured) {
        const DirectoryResolutionScope resolveOnce;
        configuration->Read(root);
    }
    return configuration;
}

void AgentConfiguration::Read(const Json& root)
{
    ReadBrowser(root);
    ReadPackages(root);
    ReadConfigs(root);
}

void AgentConfiguration::ReadBrowser(const Json& root)
{
    const auto it = root.find("browser");
    if (it == root.end())
        return;
    const Json& browser = *it;
    homepage = ReadStringOnly(browser, "homepage");
    userHomepage = ReadBool(browser, "user-homepage", false);
    hasBrowser = HasMember(browser, "command");
    if (!hasBrowser)
        return;
    if (!ReadStringArray(browser, "command", browserCommand, ExpandValue))
        browserCommand.clear();
    if (!ReadStringArray(browser, "packages", browserPackages))
        browserPackages.clear();
    ReadStringMap(browser, "settings", browserSettings, TransformKey);
    ReadStringMap(browser, "env", browserEnv, nullptr, ExpandValue);
}

void AgentConfiguration::ReadPackages(const Json& root)
{
    for (const auto& [id, object] : Section(root, "packages").items()) {
        auto package = std::make_unique<EnginePackage>(TextFromUtf8(id), object);
        if (package->valid)
            packages.push_back(std::move(package));
    }
}

void AgentConfiguration::ReadConfigs(const Json& root)
{
    for (const auto& [id, object] : Section(root, "configs").items()) {
        auto engine = std::make_unique<EngineConfig>(this, TextFromUtf8(id), object);
        (engine->valid ? engines : invalidEngines).push_back(std::move(engine));
    }
}

void AgentConfiguration::SetUpCacheState(CacheStateStore& cacheStore)
{
    cacheState = Json::object();
    cacheState["packages"] = Json::object();
    cacheState["cache"] = Json::object();
    cacheStore.Read(*this);
    StampPackages(CurrentCacheTimeStamp());
}

void AgentConfiguration::StampPackages(int64_t now)
{
    if (!cacheState.is_object())
        cacheState = Json::object();
    // Both members exist before either is held: adding one may move the other.
    ObjectMember(cacheState, "packages");
    ObjectMember(cacheState, "cache");
    StampSetter packageStamps(cacheState["packages"], now);
    StampSetter fileStamps(cacheState["cache"], now);
    for (const auto& package : packages) {
        packageStamps.Set(package->id);
        fileStamps.Set(package->file.file);
        if (package->patch)
            fileStamps.Set(package->patch->file);
    }
}

EngineConfig* AgentConfiguration::FindConfig(const wxString& id, bool includeInvalid) const
{
    for (const auto& engine : engines) {
        if (engine->id == id)
            return engine.get();
    }
    if (!includeInvalid)
        return nullptr;
    for (const auto& engine : invalidEngines) {
        if (engine->id == id)
            return engine.get();
    }
    return nullptr;
}

EnginePackage* AgentConfiguration::PackageAt(size_t index) const
{
    return index < packages.size() ? packages[index].get() : nullptr;
}

wxString AgentConfiguration::HomePage() const
{
    return userHomepage ? ReadUserSetting("general/homepage", homepage) : homepage;
}
