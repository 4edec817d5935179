// SPDX-License-Identifier: MIT
// The three ways a member of the configuration document is read. None of them fails loudly:
// an unusable member gives a fallback that the caller chooses from the result.
#pragma once

#include "config/TextMap.h"

#include <nlohmann/json.hpp>
#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

using TextTransform = wxString (*)(const wxString&);

wxString TextFromUtf8(const std::string& utf8);

// A string gives its text; a missing member or null gives "null"; an integer its decimal form;
// a floating-point number six decimals; a boolean "true" or "false"; an array or object "".
wxString ReadText(const nlohmann::ordered_json& object, const char* name);

// Appends the elements of a string array in order, each through `transform` when given. Fails
// on a member that is not an array (appending nothing) and stops with failure at the first
// element that is not a string (keeping those appended before it).
[[nodiscard]] bool ReadStringArray(const nlohmann::ordered_json& object, const char* name, wxArrayString& out,
                                   TextTransform transform = nullptr);

// Adds every member of an object whose key is not empty and whose value is a string; other
// members, and a member that is not an object, add nothing.
void ReadStringMap(const nlohmann::ordered_json& object, const char* name, TextMap& out,
                   TextTransform keyTransform = nullptr, TextTransform valueTransform = nullptr);

// The low 32 bits of an integer member; 0 for anything else.
uint32_t ReadLow32(const nlohmann::ordered_json& object, const char* name);

// The member when it is a boolean, `fallback` otherwise.
bool ReadBool(const nlohmann::ordered_json& object, const char* name, bool fallback);

// The member when it is a string, "" otherwise.
wxString ReadStringOnly(const nlohmann::ordered_json& object, const char* name);

bool HasMember(const nlohmann::ordered_json& object, const char* name);
