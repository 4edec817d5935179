// SPDX-License-Identifier: MIT
#pragma once

#include "config/PackageFile.h"

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include <memory>

// One package of the configuration: a ZIP archive, optionally followed by a binary patch,
// extracted into a package directory named after its ID.
class EnginePackage {
public:
    // Reads one member of the document's "packages" object.
    EnginePackage(const wxString& id, const nlohmann::ordered_json& object);
    // The patch is copied too.
    EnginePackage(const EnginePackage& other);
    EnginePackage& operator=(const EnginePackage&) = delete;

    PackageFile file;
    // Present exactly when the document has "patch_file".
    std::unique_ptr<PackageFile> patch;
    wxString id;
    wxString name;
    // Below the engine packages directory; installation may switch it to the user's.
    wxString directory;
    bool valid = false;
    bool prefetch = true;
    // The cached answer of the extraction check.
    bool needsExtraction = false;
    bool needsExtractionKnown = false;
};
