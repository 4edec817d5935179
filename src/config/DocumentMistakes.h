// SPDX-License-Identifier: MIT
// The mistakes a hand-edited configuration document tends to have and the agent's reader
// forgives silently: misspelt keys (the engine then runs on a default, which for "zone-allow"
// is every URL), values of the wrong type, package digests and sizes that can never match,
// engines sharing a name, a document without engines, a browser without a command.
#pragma once

#include <nlohmann/json.hpp>
#include <wx/string.h>

// Appends one "warning: <who>: <what>" line per mistake to `out`; true when there was one.
bool ReportDocumentMistakes(const nlohmann::ordered_json& root, wxString& out);
