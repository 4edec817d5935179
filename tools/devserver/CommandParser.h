// SPDX-License-Identifier: MIT
// Reading a client's command line: the command word, then its arguments under the protocol's
// quoting rule. A client quotes a text only when it is empty or holds a space (a password in
// output data also when it holds a single quote); any other text, even one starting with a
// quote, travels as it is. The reader inverts exactly that, so 'it''s a' is "it's a" while
// it's and 'x stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

enum class QuoteStyle {
    Argument,  // quoted only when empty or containing a space
    Password,  // quoted also when containing a single quote
};

struct ParsedCommand {
    std::string verb;               // the upper-case command word
    std::vector<std::string> args;  // arguments with their quoting removed
    std::string tail;               // unquoted rest of the line, for HELLO, SET and FEAT
};

// HELLO and SET take one word and then a text that the client does not quote (the banner,
// the value); FEAT takes only such a text. Every other command is all quoted words.
[[nodiscard]] bool ParseCommandLine(std::string_view line, ParsedCommand& command, std::string& error);

// Words separated by exactly one space; an empty word (a doubled, leading or trailing space)
// is an error.
[[nodiscard]] bool SplitWords(std::string_view text, QuoteStyle style, std::vector<std::string>& words,
                              std::string& error);

// "SIMPLE-PLAIN user password" or "KRB5 service ticket", as a client sends them as output data.
struct OutputCredentials {
    std::string method;
    std::string first;   // user or service
    std::string second;  // password or ticket
};
[[nodiscard]] bool ParseOutputCredentials(std::string_view data, OutputCredentials& credentials,
                                          std::string& error);

}  // namespace devserver

namespace devserver {

// The command line as the log may show it: challenge responses and tickets are replaced.
std::string CommandForLog(std::string_view line);

}  // namespace devserver
