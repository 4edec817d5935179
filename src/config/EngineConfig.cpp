// SPDX-License-Identifier: MIT
#include "config/EngineConfig.h"

#include "base/Log.h"
#include "config/JsonReadings.h"
#include "config/PathNames.h"
#include "config/PathVariables.h"

namespace {

using Json = nlohmann::ordered_json;

// A failed reading of these leaves them empty.
void ReadOrEmpty(const Json& object, const char* name, wxArrayString& out, TextTransform transform = nullptr)
{
    if (!ReadStringArray(object, name, out, transform))
        out.clear();
}

bool HasEngineType(const TextMap& env)
{
    const auto it = env.find(L"TN_ENGINE_TYPE");
    return it != env.end() && !it->second.empty();
}

}  // namespace

bool EngineConfig::RunsOwnProgram() const
{
    return !command.empty() && !HasEngineType(env);
}

EngineConfig::EngineConfig(AgentConfiguration* configuration, const wxString& configId, const Json& object)
    : owner(configuration), id(configId)
{
    name = ReadText(object, "name");
    ReadStringMap(object, "settings", settings, TransformKey);
    ReadStringMap(object, "settings_base64", settingsBase64, TransformKey);
    ReadOrEmpty(object, "urls", urls);
    // Without a usable list the engine takes every URL; an empty list is usable and takes none.
    if (!ReadStringArray(object, "zone-allow", zoneAllow)) {
        zoneAllow.clear();
        zoneAllow.push_back(L"*");
    }
    ReadOrEmpty(object, "zone-deny", zoneDeny);
    urlShapes = ShapesOf(urls);
    zoneAllowShapes = ShapesOf(zoneAllow);
    zoneDenyShapes = ShapesOf(zoneDeny);
    ReadOrEmpty(object, "packages", packages);
    ReadOrEmpty(object, "file-substitution-list", fileSubstitutionList);
    if (HasMember(object, "command"))
        ReadOrEmpty(object, "command", command, ExpandValue);
    ReadStringMap(object, "env", env, nullptr, ExpandValue);
    // The ID names the session directory, so it must stay one directory name.
    valid = IsPlainName(id) && (!command.empty() || HasEngineType(env));
    if (IsLoggingEnabled())
        LogPrintfWide("KwConfigEngine %s '%s' [%d]\n", id, name, valid ? 1 : 0);
}
