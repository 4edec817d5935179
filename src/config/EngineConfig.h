// SPDX-License-Identifier: MIT
#pragma once

#include "config/TextMap.h"
#include "config/ZonePattern.h"

#include <nlohmann/json.hpp>
#include <wx/arrstr.h>
#include <wx/string.h>

class AgentConfiguration;

// One engine configuration of the document (a "session" to the user): what to start, which
// URLs it takes, which packages it needs and which settings files to write for it.
class EngineConfig {
public:
    // Reads one member of the document's "configs" object and logs the result.
    EngineConfig(AgentConfiguration* owner, const wxString& id, const nlohmann::ordered_json& object);

    AgentConfiguration* owner = nullptr;
    wxString id;
    wxString name;
    // Needs an ID usable as a directory name and either a command or a "TN_ENGINE_TYPE".
    bool valid = false;
    wxArrayString command;
    wxArrayString urls;
    wxArrayString zoneAllow;
    wxArrayString zoneDeny;
    // The shapes of the three pattern lists, one for each pattern in the same order.
    std::vector<ZonePatternShape> urlShapes;
    std::vector<ZonePatternShape> zoneAllowShapes;
    std::vector<ZonePatternShape> zoneDenyShapes;
    wxArrayString packages;
    wxArrayString fileSubstitutionList;
    TextMap env;
    TextMap settings;
    TextMap settingsBase64;
    bool settingsWritten = false;

    // An engine with a command of its own and no worker type runs as its own program, beside
    // the configuration's browser too; any other one runs inside the browser when there is one.
    bool RunsOwnProgram() const;
};
