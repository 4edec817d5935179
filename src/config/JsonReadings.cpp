// SPDX-License-Identifier: MIT
#include "config/JsonReadings.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// A non-object, such as an array, has no members here, so every reader below falls back for it.
const Json* Member(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Locale-independent: the agent may run with a decimal comma.
wxString FixedSixDecimals(double value)
{
    // 400 characters hold any finite double in fixed notation with six decimals: at most 309
    // integer digits plus sign, point and decimals. A failed conversion gives an empty text.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return wxString();
    return wxString::FromAscii(text, static_cast<size_t>(result.ptr - text));
}

wxString Transformed(const Json& value, TextTransform transform)
{
    const wxString text = TextFromUtf8(value.get_ref<const std::string&>());
    return transform ? transform(text) : text;
}

}  // namespace

// Nearly every text of a document is ASCII; widening it directly spares the converter's
// measuring pass and a temporary buffer.
wxString TextFromUtf8(const std::string& utf8)
{
    // Each ASCII byte widens to one wchar_t of the same value: up to 256 go through the stack
    // buffer and longer text through a std::wstring. Any byte with the high bit set sends the
    // whole text to the UTF-8 converter.
    constexpr size_t kStackChars = 256;
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii)
        return wxString::FromUTF8(utf8.data(), utf8.size());
    if (utf8.size() <= kStackChars) {
        wchar_t wide[kStackChars];
        std::copy(utf8.begin(), utf8.end(), wide);
        return wxString(wide, utf8.size());
    }
    return wxString(std::wstring(utf8.begin(), utf8.end()));
}

wxString ReadText(const Json& object, const char* name)
{
    const Json* member = Member(object, name);
    // A missing member or a JSON null reads as the text "null". Numbers and booleans are written
    // out, 2.5 as "2.500000", and arrays and objects read as empty.
    if (!member || member->is_null())
        return L"null";
    switch (member->type()) {
    case Json::value_t::string: return TextFromUtf8(member->get_ref<const std::string&>());
    case Json::value_t::number_integer: return wxString::Format("%lld", static_cast<long long>(member->get<int64_t>()));
    case Json::value_t::number_unsigned:
        return wxString::Format("%llu", static_cast<unsigned long long>(member->get<uint64_t>()));
    case Json::value_t::number_float: return FixedSixDecimals(member->get<double>());
    case Json::value_t::boolean: return member->get<bool>() ? L"true" : L"false";
    default: return wxString();
    }
}

bool ReadStringArray(const Json& object, const char* name, wxArrayString& out, TextTransform transform)
{
    const Json* member = Member(object, name);
    // Elements are appended to what `out` already holds. On a non-string element it returns false,
    // with the earlier elements still appended.
    if (!member || !member->is_array())
        return false;
    for (const Json& element : *member) {
        if (!element.is_string())
            return false;
        out.push_back(Transformed(element, transform));
    }
    return true;
}

void ReadStringMap(const Json& object, const char* name, TextMap& out, TextTransform keyTransform,
                   TextTransform valueTransform)
{
    const Json* member = Member(object, name);
    if (!member || !member->is_object())
        return;
    for (const auto& [key, value] : member->items()) {
        // A bad entry is skipped alone, without failing the map. insert_or_assign lets a later key
        // that transforms to an existing one replace its value.
        if (key.empty() || !value.is_string())
            continue;
        const wxString mapKey = TextFromUtf8(key);
        out.insert_or_assign(keyTransform ? keyTransform(mapKey) : mapKey, Transformed(value, valueTransform));
    }
}

uint32_t ReadLow32(const Json& object, const char* name)
{
    const Json* member = Member(object, name);
    if (!member)
        return 0;
    // Only the low 32 bits survive: 4294967297 reads as 1 and -1 as 4294967295. Floats, strings
    // and absent members read as 0.
    if (member->is_number_unsigned())
        return static_cast<uint32_t>(member->get<uint64_t>());
    if (member->is_number_integer())
        return static_cast<uint32_t>(member->get<int64_t>());
    return 0;
}

bool ReadBool(const Json& object, const char* name, bool fallback)
{
    const Json* member = Member(object, name);
    // A present member that is not a boolean, such as the string "false", gives the fallback.
    return member && member->is_boolean() ? member->get<bool>() : fallback;
}

wxString ReadStringOnly(const Json& object, const char* name)
{
    const Json* member = Member(object, name);
    return member && member->is_string() ? TextFromUtf8(member->get_ref<const std::string&>()) : wxString();
}

// True even when the member's value is null.
bool HasMember(const Json& object, const char* name)
{
    return Member(object, name) != nullptr;
}
