// SPDX-License-Identifier: MIT
#include "CommandParser.h"

#include <algorithm>
#include <array>

namespace devserver {

namespace {

// One rule per verb whose line ends in an unquoted text: the number of quoted words that come
// before that text.
struct VerbRule {
    std::string_view verb;
    int quotedWordsBeforeTail;  // -1: no tail, every argument is a quoted word
};

// FEAT has 0, so everything after its verb is the tail.
constexpr std::array kVerbRules = {
    VerbRule{"HELLO", 1},
    VerbRule{"SET", 1},
    VerbRule{"FEAT", 0},
};

// Verbs not listed get -1, so every argument of theirs is a quoted word.
int QuotedWordsBeforeTail(std::string_view verb)
{
    for (const VerbRule& rule : kVerbRules)
        if (rule.verb == verb)
            return rule.quotedWordsBeforeTail;
    return -1;
}

// A command word may hold only upper-case letters, digits and hyphens; lower case is rejected.
bool IsVerbChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A quoted word: from the opening quote to a closing quote that is followed by a space or the
// end; doubled quotes inside stand for one. Returns false when there is no such closing quote.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& word)
{
    // `pos` is at the opening quote, so reading starts after it. On success `pos` moves just past
    // the closing quote, onto a space or the end.
    size_t at = pos + 1;
    word.clear();
    while (at < text.size()) {
        const char c = text[at];
        if (c != '\'') {
            word += c;
            ++at;
            continue;
        }
        // A doubled quote inside stands for one quote.
        if (at + 1 < text.size() && text[at + 1] == '\'') {
            word += '\'';
            at += 2;
            continue;
        }
        // A quote followed by anything other than a space fails the whole quoted reading, as in
        // 'ab'c. A quote that is the last character closes the word.
        if (at + 1 < text.size() && text[at + 1] != ' ')
            return false;
        pos = at + 1;
        return true;
    }
    // The end was reached with no closing quote.
    return false;
}

// Whether the client's rule would have quoted this text, i.e. whether a quoted reading of the
// word is what the client meant rather than a text that merely starts with a quote.
bool WouldBeQuoted(const std::string& text, QuoteStyle style)
{
    if (text.empty() || text.find(' ') != std::string::npos)
        return true;
    // Under Argument style, a text holding a quote but no space would have been sent unquoted.
    return style == QuoteStyle::Password && text.find('\'') != std::string::npos;
}

bool ReadWord(std::string_view text, size_t& pos, QuoteStyle style, std::string& word)
{
    // 'x y' reads as "x y". In Argument style 'abc' has no space, so the quoted reading is refused
    // and the plain reading keeps the quotes.
    if (text[pos] == '\'') {
        size_t end = pos;
        if (ReadQuoted(text, end, word) && WouldBeQuoted(word, style)) {
            pos = end;
            return true;
        }
    }
    // The plain reading runs to the next space or the end. It fails only when `pos` is on a space,
    // i.e. the word is empty.
    const size_t space = std::min(text.find(' ', pos), text.size());
    word.assign(text.substr(pos, space - pos));
    pos = space;
    return !word.empty();
}

}  // namespace

bool SplitWords(std::string_view text, QuoteStyle style, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        std::string word;
        if (!ReadWord(text, pos, style, word)) {
            // The column is 1-based: the position where the empty word starts.
            error = "empty argument at column " + std::to_string(pos + 1);
            return false;
        }
        words.push_back(std::move(word));
        // Ending right after a word is the normal exit. Empty text gives zero words and succeeds.
        if (pos == text.size())
            break;
        ++pos;  // the one space between words
        // A single space followed by the end of the text.
        if (pos == text.size()) {
            error = "trailing space";
            return false;
        }
    }
    return true;
}

bool ParseCommandLine(std::string_view line, ParsedCommand& command, std::string& error)
{
    // Reset first, so a failed parse leaves nothing from an earlier command.
    command = ParsedCommand{};
    const size_t space = std::min(line.find(' '), line.size());
    command.verb.assign(line.substr(0, space));
    if (command.verb.empty() || !std::all_of(command.verb.begin(), command.verb.end(), IsVerbChar)) {
        error = "malformed command word";
        return false;
    }
    // A bare verb is valid and has no arguments.
    if (space == line.size())
        return true;
    std::string_view rest = line.substr(space + 1);

    const int before = QuotedWordsBeforeTail(command.verb);
    // For an all-quoted verb, a space right after the verb is an error. For HELLO, SET and FEAT
    // the tail is left empty.
    if (before < 0 && rest.empty()) {
        error = "trailing space";
        return false;
    }
    if (before < 0)
        return SplitWords(rest, QuoteStyle::Argument, command.args, error);
    // Reads up to `before` words, each followed by one space, and stops early when the rest runs
    // out. For "SET name some value", ReadWord stops at 4, rest becomes "some value", and the tail
    // takes it.
    for (int i = 0; i < before && !rest.empty(); ++i) {
        size_t pos = 0;
        std::string word;
        if (!ReadWord(rest, pos, QuoteStyle::Argument, word)) {
            error = "empty argument";
            return false;
        }
        command.args.push_back(std::move(word));
        // The min keeps the cut within the text when the word ended at the end of the rest.
        rest = rest.substr(std::min(pos + 1, rest.size()));
    }
    // The tail is kept as sent, spaces and quotes included.
    command.tail.assign(rest);
    return true;
}

bool ParseOutputCredentials(std::string_view data, OutputCredentials& credentials, std::string& error)
{
    const size_t first = data.find(' ');
    if (first == std::string_view::npos) {
        error = "no method in output data";
        return false;
    }
    credentials.method.assign(data.substr(0, first));
    const std::string_view rest = data.substr(first + 1);
    if (rest.empty()) {
        error = "no credentials in output data";
        return false;
    }
    size_t pos = 0;
    // `pos` at the end means no space follows the first word, so there is no secret: "KRB5 svc"
    // fails here.
    if (!ReadWord(rest, pos, QuoteStyle::Argument, credentials.first) || pos >= rest.size()) {
        error = "malformed credentials in output data";
        return false;
    }
    // Only SIMPLE-PLAIN passwords use Password style, so 'it''s' decodes to it's there. Under
    // Argument style a word such as 'x stays literal.
    const QuoteStyle style = credentials.method == "SIMPLE-PLAIN" ? QuoteStyle::Password : QuoteStyle::Argument;
    std::vector<std::string> last;
    if (!SplitWords(rest.substr(pos + 1), style, last, error))
        return false;
    // "SIMPLE-PLAIN jo " leaves an empty remainder, so there are no words and the secret is
    // missing. "SIMPLE-PLAIN jo a b" gives two words, which is too many.
    if (last.size() != 1) {
        error = last.empty() ? "missing secret in output data" : "too many words in output data";
        return false;
    }
    credentials.second = std::move(last[0]);
    return true;
}

}  // namespace devserver

namespace devserver {

namespace {
// Longer lines are cut to this many characters in the log.
constexpr size_t kLoggedCommandChars = 200;
}

std::string CommandForLog(std::string_view line)
{
    constexpr std::string_view kPlain = "AUTH SIMPLE-PLAIN ";
    constexpr std::string_view kKrb5 = "AUTH KRB5 ";
    std::vector<std::string> words;
    std::string error;
    if (line.substr(0, kPlain.size()) == kPlain) {
        // The user name may be shown; the response is a secret.
        if (SplitWords(line.substr(kPlain.size()), QuoteStyle::Argument, words, error) && !words.empty())
            return std::string(kPlain) + words[0] + " ****";
        return std::string(kPlain) + "****";
    }
    if (line.substr(0, kKrb5.size()) == kKrb5) {
        // The service and the ticket's length are shown only for exactly two words. Any other
        // shape hides everything after the prefix.
        if (SplitWords(line.substr(kKrb5.size()), QuoteStyle::Argument, words, error) && words.size() == 2)
            return std::string(kKrb5) + words[0] + " <ticket of " + std::to_string(words[1].size()) + " characters>";
        return std::string(kKrb5) + "****";
    }
    if (line.size() > kLoggedCommandChars)
        return std::string(line.substr(0, kLoggedCommandChars)) + "... (" + std::to_string(line.size()) + " bytes)";
    return std::string(line);
}

}  // namespace devserver
