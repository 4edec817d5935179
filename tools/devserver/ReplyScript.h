// SPDX-License-Identifier: MIT
// Scripted mode: each command a client sends is answered with the next answer of a script
// file, sent verbatim, so a test can produce any framing, right or wrong. Lines starting with
// "@@" are directives; every other line is sent as it stands followed by LF (a CR at its end
// stays, so CR LF endings can be produced):
//   @@ on PATTERN    start the answer to the next command; PATTERN is a wildcard that the
//                    command line must match (the server answers -400 when it does not)
//   @@ data TEXT     an input-data block holding TEXT
//   @@ file PATH     an input-data block holding the bytes of PATH (relative to the script)
//   @@ raw TEXT      TEXT without a line end
//   @@ sleep MS      pause
//   @@ close         end the connection here
//   @@ # ...         comment
// After a verbatim line starting with "=" the server reads the client's output data before
// going on. Each connection starts at the top of the script.
#pragma once

#include <string>
#include <vector>

namespace devserver {

struct ScriptStep {
    enum class Kind { Line, Data, Raw, Sleep, Close } kind = Kind::Line;
    std::string text;  // line, data bytes or raw text
    int sleepMs = 0;
};

struct ScriptAnswer {
    std::string pattern;
    std::vector<ScriptStep> steps;
};

class ReplyScript {
public:
    [[nodiscard]] bool Load(const std::string& path, std::string& error);
    const std::vector<ScriptAnswer>& Answers() const { return answers_; }

private:
    [[nodiscard]] bool AddDirective(const std::string& directive, const std::string& baseDir, std::string& error);
    std::vector<ScriptAnswer> answers_;
};

}  // namespace devserver
