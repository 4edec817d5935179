// SPDX-License-Identifier: MIT
#include "ReplyScript.h"

#include "ServerLimits.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace devserver {

namespace {

bool ReadWhole(const std::string& path, std::string& bytes, std::string& error)
{
    std::error_code ec;
    // A missing file and one larger than kMaxContentFileBytes both fail with the same message.
    if (std::filesystem::file_size(path, ec) > kMaxContentFileBytes || ec) {
        error = "cannot read " + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    // A stream that failed while reading makes the load fail.
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace

bool ReplyScript::Load(const std::string& path, std::string& error)
{
    std::string bytes;
    if (!ReadWhole(path, bytes, error))
        return false;
    const std::string baseDir = std::filesystem::path(path).parent_path().string();
    size_t start = 0;
    int number = 0;
    while (start < bytes.size()) {
        // Lines split at LF. A last line without LF still counts, and a final LF adds no empty
        // line.
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        // Line numbers start at 1 and are used in error messages.
        ++number;
        // "@@" at the start of a line marks a directive. Every other line, an empty one included,
        // is a reply line of the latest "@@ on" block.
        if (line.rfind("@@", 0) == 0) {
            if (!AddDirective(line, baseDir, error)) {
                // Directive errors are prefixed with the path and line number.
                error = path + ":" + std::to_string(number) + ": " + error;
                return false;
            }
            continue;
        }
        if (answers_.empty()) {
            error = path + ":" + std::to_string(number) + ": a reply line before the first '@@ on'";
            return false;
        }
        answers_.back().steps.push_back({ScriptStep::Kind::Line, line, 0});
    }
    return true;
}

bool ReplyScript::AddDirective(const std::string& directive, const std::string& baseDir, std::string& error)
{
    // Drops the "@@", a CR left by CRLF files, and one leading space, so "@@on" and "@@ on X" both
    // work.
    std::string rest = directive.substr(2);
    if (!rest.empty() && rest.back() == '\r')
        rest.pop_back();
    if (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    const size_t space = std::min(rest.find(' '), rest.size());
    const std::string word = rest.substr(0, space);
    const std::string argument = space < rest.size() ? rest.substr(space + 1) : std::string();
    // "@@" alone, or a word starting with '#', is a comment.
    if (word.empty() || word.front() == '#')
        return true;
    if (word == "on") {
        // "@@ on" with no argument gets the pattern "*". Each "@@ on" opens a new answer that the
        // following steps join.
        answers_.push_back({argument.empty() ? "*" : argument, {}});
        return true;
    }
    if (answers_.empty()) {
        error = "'@@ " + word + "' before the first '@@ on'";
        return false;
    }
    std::vector<ScriptStep>& steps = answers_.back().steps;
    if (word == "data") {
        steps.push_back({ScriptStep::Kind::Data, argument, 0});
    } else if (word == "file") {
        std::string bytes;
        // A relative path is resolved against the script's directory: in /s/a.script, "@@ file
        // body.bin" reads /s/body.bin. The bytes are read at load time and stored as a Data step.
        const std::string path = std::filesystem::path(argument).is_absolute() ? argument : baseDir + "/" + argument;
        if (!ReadWhole(path, bytes, error))
            return false;
        steps.push_back({ScriptStep::Kind::Data, bytes, 0});
    } else if (word == "raw") {
        steps.push_back({ScriptStep::Kind::Raw, argument, 0});
    } else if (word == "close") {
        steps.push_back({ScriptStep::Kind::Close, {}, 0});
    } else if (word == "sleep") {
        int ms = 0;
        // The argument must be a whole non-negative number of milliseconds, with nothing after it.
        const auto [ptr, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), ms);
        if (ec != std::errc() || ptr != argument.data() + argument.size() || ms < 0) {
            error = "'@@ sleep' needs milliseconds";
            return false;
        }
        steps.push_back({ScriptStep::Kind::Sleep, {}, ms});
    } else {
        error = "unknown directive '@@ " + word + "'";
        return false;
    }
    return true;
}

}  // namespace devserver
