// SPDX-License-Identifier: MIT
#include "config/DocumentMistakes.h"

#include "config/JsonReadings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// How TypeMistake checks a known key's value: kSize wants a non-negative integer, kDigest a
// 40-character hexadecimal string, and kTextObject accepts any object.
enum class Kind { kText, kTextList, kTextObject, kBoolean, kSize, kDigest };

struct Key {
    const char* name;
    Kind kind;
};

// One table for each level of the document. Key lookup against these tables is exact and
// case-sensitive, so a differently cased key is reported unknown, with the right spelling
// suggested.
const std::vector<Key> kRootKeys = {{"browser", Kind::kTextObject}, {"packages", Kind::kTextObject},
                                    {"configs", Kind::kTextObject}};
const std::vector<Key> kBrowserKeys = {{"homepage", Kind::kText}, {"user-homepage", Kind::kBoolean},
                                       {"command", Kind::kTextList},  {"packages", Kind::kTextList},
                                       {"settings", Kind::kTextObject}, {"env", Kind::kTextObject}};
const std::vector<Key> kPackageKeys = {{"name", Kind::kText},        {"file", Kind::kText},
                                       {"sha1", Kind::kDigest},      {"size", Kind::kSize},
                                       {"patch_file", Kind::kText},  {"patch_sha1", Kind::kDigest},
                                       {"patch_size", Kind::kSize},  {"prefetch", Kind::kBoolean}};
const std::vector<Key> kEngineKeys = {{"name", Kind::kText},
                                      {"settings", Kind::kTextObject},
                                      {"settings_base64", Kind::kTextObject},
                                      {"urls", Kind::kTextList},
                                      {"zone-allow", Kind::kTextList},
                                      {"zone-deny", Kind::kTextList},
                                      {"packages", Kind::kTextList},
                                      {"file-substitution-list", Kind::kTextList},
                                      {"command", Kind::kTextList},
                                      {"env", Kind::kTextObject}};

// Collects warnings into the caller's text and remembers whether any was written, which
// ReportDocumentMistakes returns.
class MistakeReport {
public:
    explicit MistakeReport(wxString& output) : out(output) {}

    void Warn(const wxString& who, const wxString& what)
    {
        out << "warning: " << who << ": " << what << "\n";
        warned = true;
    }

    bool Warned() const { return warned; }

private:
    wxString& out;
    bool warned = false;
};

wxString Quoted(const std::string& key)
{
    return "\"" + TextFromUtf8(key) + "\"";
}

// Levenshtein distance kept in one row: before row[j] is overwritten it still holds the previous
// row's value, saved in `above` to become the next column's diagonal. For "url" against "urls" the
// last cell ends at 1, one insertion.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known key a misspelt one most likely meant: the same but for case and "_" against "-",
// or at most two edits away. Empty when none is that close.
std::string Suggestion(const std::string& key, const std::vector<Key>& known)
{
    // "Zone_Allow" and "zone-allow" both fold to "zone-allow" and so count as distance 0.
    const auto folded = [](std::string text) {
        for (char& c : text)
            c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::string best;
    // Starting at 3 admits only candidates at most two edits away, and the strict comparison keeps
    // the earliest table entry among equally close ones. EditDistance itself is case-sensitive, so
    // only the folded comparison forgives case.
    size_t bestDistance = 3;
    for (const Key& candidate : known) {
        const size_t distance = folded(key) == folded(candidate.name) ? 0 : EditDistance(key, candidate.name);
        if (distance < bestDistance) {
            best = candidate.name;
            bestDistance = distance;
        }
    }
    return best;
}

bool IsTextList(const Json& value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); });
}

// Either letter case passes; a non-string or any other length is refused.
bool IsDigest(const Json& value)
{
    if (!value.is_string())
        return false;
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c) != 0; });
}

// A floating-point value such as 1024.0 is refused, because the JSON library holds it as neither
// an unsigned nor a signed integer.
bool IsByteCount(const Json& value)
{
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
}

// What is wrong with `value` for a key of `kind`; empty when nothing is.
wxString TypeMistake(Kind kind, const Json& value)
{
    // Each case yields an empty string when the value fits, which CheckMembers takes as no
    // mistake.
    switch (kind) {
    case Kind::kText:
        return value.is_string() ? "" : "must be a string";
    case Kind::kTextList:
        return IsTextList(value) ? "" : "must be a list of strings";
    case Kind::kTextObject:
        return value.is_object() ? "" : "must be an object";
    case Kind::kBoolean:
        return value.is_boolean() ? "" : "must be true or false";
    case Kind::kSize:
        return IsByteCount(value) ? "" : "must be a whole number of bytes, not negative";
    case Kind::kDigest:
        return IsDigest(value) ? "" : "must be 40 hexadecimal digits";
    }
    return "";
}

// A non-object gets one warning and its members are not examined. Otherwise each member is either
// an unknown key, warned with a suggestion when Suggestion finds one, or a known key whose value
// is checked against its Kind.
void CheckMembers(const wxString& who, const Json& object, const std::vector<Key>& known, MistakeReport& report)
{
    if (!object.is_object()) {
        report.Warn(who, "must be an object");
        return;
    }
    for (const auto& member : object.items()) {
        const std::string& key = member.key();
        const Json& value = member.value();
        const auto found = std::find_if(known.begin(), known.end(), [&](const Key& k) { return key == k.name; });
        if (found == known.end()) {
            const std::string suggestion = Suggestion(key, known);
            report.Warn(who, "unknown key " + Quoted(key) +
                                 (suggestion.empty() ? wxString(", the agent ignores it")
                                                     : ", the agent ignores it (did you mean " + Quoted(suggestion) + "?)"));
            continue;
        }
        const wxString mistake = TypeMistake(found->kind, value);
        if (!mistake.empty())
            report.Warn(who, Quoted(key) + " " + mistake);
    }
}

void CheckEngines(const Json& configs, MistakeReport& report)
{
    // A missing "configs" arrives here as an empty object, so it gets the same warning as an empty
    // one or a non-object.
    if (!configs.is_object() || configs.empty()) {
        report.Warn("the document", "\"configs\" defines no engine");
        return;
    }
    // Maps each engine name to the ID of the first engine carrying it, so a later engine with the
    // same name is warned against that first one. Engines without a string name take no part.
    std::map<std::string, std::string> firstWithName;
    for (const auto& [id, engine] : configs.items()) {
        const wxString who = "engine " + TextFromUtf8(id);
        CheckMembers(who, engine, kEngineKeys, report);
        const auto name = engine.is_object() ? engine.find("name") : engine.end();
        if (!engine.is_object() || name == engine.end() || !name->is_string())
            continue;
        // emplace leaves an existing entry untouched, so `first` points to the earlier engine when
        // `inserted` is false.
        const auto [first, inserted] = firstWithName.emplace(name->get<std::string>(), id);
        if (!inserted)
            report.Warn(who, "has the name '" + TextFromUtf8(first->first) + "' of engine " + TextFromUtf8(first->second));
    }
}

}  // namespace

bool ReportDocumentMistakes(const Json& root, wxString& out)
{
    MistakeReport report(out);
    CheckMembers("the document", root, kRootKeys, report);
    // find on a non-object root yields end(), so such a root gets only the warning from
    // CheckMembers above.
    if (const auto browser = root.find("browser"); browser != root.end() && browser->is_object()) {
        CheckMembers("the browser", *browser, kBrowserKeys, report);
        const auto command = browser->find("command");
        // A present but empty "command" array gets the same warning as a missing one or a
        // non-array.
        if (command == browser->end() || !command->is_array() || command->empty())
            report.Warn("the browser", "has no \"command\", so no browser is started");
    }
    if (const auto packages = root.find("packages"); packages != root.end() && packages->is_object()) {
        for (const auto& [id, package] : packages->items())
            CheckMembers("package " + TextFromUtf8(id), package, kPackageKeys, report);
    }
    const auto configs = root.find("configs");
    CheckEngines(configs == root.end() ? Json::object() : *configs, report);
    return report.Warned();
}
