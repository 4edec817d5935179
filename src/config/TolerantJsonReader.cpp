// SPDX-License-Identifier: MIT
#include "config/TolerantJsonReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// Objects with more members than this get a hash index for duplicate keys, so that a huge
// object stays linear to read; smaller ones are searched member by member.
constexpr size_t kIndexThreshold = 16;

// The kinds Next returns; kString leaves its text in `string` and kScalar its value in `scalar`,
// both read by the Handle methods before the next token.
enum class Token {
    kEnd,
    kBeginObject,
    kEndObject,
    kBeginArray,
    kEndArray,
    kColon,
    kComma,
    kString,
    kScalar,
    kSkipped,  // an unusable character, already reported
};

// What the parser accepts next; Handle dispatches on it and each building step sets the following
// state.
enum class Expect {
    kRoot,
    kValue,
    kValueOrEnd,  // right after "["
    kKeyOrEnd,    // right after "{"
    kKey,         // after "," in an object
    kColon,
    kCommaOrEnd,
    kDone,
};

// One open array or object. Object members are collected with a movable key and only turned
// into the ordered map (whose keys are const, so growing it would copy every value) when the
// object closes.
struct Frame {
    // Set by Open on "{" or "["; a reused frame has it overwritten each time.
    bool isObject = false;
    std::vector<std::pair<std::string, Json>> members;
    Json::array_t elements;
    // The current member's key, set when a key string is read and moved into `members` by
    // InsertMember.
    std::string key;
    // Null until an object reaches kIndexThreshold members; then maps each key to its place in
    // `members`.
    std::unique_ptr<std::unordered_map<std::string, size_t>> index;
};

// Bytes that end the fast scan of a string: the quote, the backslash, control characters and
// everything outside ASCII (which is checked as UTF-8).
constexpr std::array<bool, 256> MakeStringStops()
{
    std::array<bool, 256> stops{};
    for (size_t b = 0; b < 0x20; ++b)
        stops[b] = true;
    for (size_t b = 0x80; b < 0x100; ++b)
        stops[b] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}
constexpr std::array<bool, 256> kStringStops = MakeStringStops();

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

bool InRange(unsigned char b, unsigned char low, unsigned char high)
{
    return b >= low && b <= high;
}

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t available)
{
    const unsigned char b = p[0];
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // A continuation byte, C0, C1 or F5 to FF as lead byte falls to the last branch and gives 0.
    if (InRange(b, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(b, 0xE0, 0xEF)) {
        length = 3;
        // Narrowed second-byte ranges reject the rest: E0 80 80 (overlong) fails below A0, ED A0
        // 80 (a surrogate) above 9F, F4 90 80 80 (past U+10FFFF) above 8F.
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (InRange(b, 0xF0, 0xF4)) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // `available` is checked before any byte past the first is read.
    if (available < length || !InRange(p[1], low, high))
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!InRange(p[i], 0x80, 0xBF))
            return 0;
    }
    return length;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    // For example U+00E9 takes the two-byte branch: C0|3 gives C3 and 80|29 gives A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool EqualsIgnoringCase(std::string_view word, std::string_view lower)
{
    // Only `word` is folded to lowercase; `lower` must already be lowercase, as the literals
    // passed here are.
    return word.size() == lower.size() &&
           std::equal(word.begin(), word.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

class Parser {
public:
    explicit Parser(std::string_view document) : text(document) {}

    Json Run();

    int errors = 0;
    int warnings = 0;
    std::vector<std::string> messages;

private:
    // Diagnostics.
    void Report(const char* kind, size_t at, const std::string& what);
    void Error(size_t at, const std::string& what);
    void Warning(size_t at, const std::string& what);
    // Parsing halts on a fatal error or once kMaxErrors errors are counted; messages may stop
    // earlier at kMaxMessages.
    bool Stopped() const { return stopped || errors >= TolerantJsonReader::kMaxErrors; }

    // Lexing.
    Token Next();
    void SkipSpaceAndComments();
    void SkipLineComment();
    void SkipBlockComment();
    bool LexString(std::string& out);
    bool LexEscape(std::string& out);
    bool LexUnicodeEscape(std::string& out);
    bool ReadHex4(uint32_t& value);
    void LexConcatenatedStrings(std::string& out);
    Token LexNumber();
    Token LexWord();
    bool ExpectsValue() const;

    // Building.
    void Handle(Token token);
    void HandleValuePosition(Token token);
    void HandleKeyPosition(Token token);
    void HandleCommaOrEnd(Token token);
    void Open(bool isObject);
    void Close();
    void AddValue(Json&& value);
    void InsertMember(Frame& frame, Json&& value);
    void Finish();
    void Unexpected(Token token);

    std::string_view text;
    size_t pos = 0;
    // Where the last token began; errors about a token as a whole are reported there rather than
    // at `pos`.
    size_t tokenStart = 0;
    std::string string;
    Json scalar;
    // Frames are kept when their container closes and reused by the next one at the same depth,
    // so their buffers grow once instead of once per container.
    std::vector<Frame> frames;
    // Number of open containers; frames beyond it are idle ones kept for reuse.
    size_t depth = 0;
    Frame& Top() { return frames[depth - 1]; }
    Expect expect = Expect::kRoot;
    Json root;
    bool stopped = false;
    // Line numbers are counted lazily from the last reported position, which only moves forward.
    size_t linePos = 0;
    size_t line = 1;
};

void Parser::Report(const char* kind, size_t at, const std::string& what)
{
    if (messages.size() >= TolerantJsonReader::kMaxMessages)
        return;
    // Clamping to linePos keeps the counting range forward: a report at an earlier position gets
    // the line of the last one instead of recounting.
    at = std::max(std::min(at, text.size()), linePos);
    line += static_cast<size_t>(std::count(text.begin() + static_cast<ptrdiff_t>(linePos),
                                            text.begin() + static_cast<ptrdiff_t>(at), '\n'));
    linePos = at;
    messages.push_back("line " + std::to_string(line) + ": " + kind + ": " + what);
}

void Parser::Error(size_t at, const std::string& what)
{
    // Counted even when the message cap drops the text, so `errors` stays exact.
    ++errors;
    Report("error", at, what);
}

void Parser::Warning(size_t at, const std::string& what)
{
    ++warnings;
    Report("warning", at, what);
}

Json Parser::Run()
{
    // A leading three-byte marker is stepped over so that it never reaches Next as unexpected
    // characters.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (!Stopped()) {
        const Token token = Next();
        if (token == Token::kEnd) {
            Finish();
            break;
        }
        Handle(token);
    }
    // When parsing halts before the end, Finish does not run: root keeps whatever value was
    // completed at depth 0, or stays null.
    return std::move(root);
}

void Parser::SkipSpaceAndComments()
{
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos;
        } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
            SkipLineComment();
        } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
            SkipBlockComment();
        } else {
            return;
        }
    }
}

void Parser::SkipLineComment()
{
    // Comments are accepted, but each one counts as a warning.
    Warning(pos, "comment");
    const size_t end = text.find('\n', pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
}

void Parser::SkipBlockComment()
{
    Warning(pos, "comment");
    const size_t end = text.find("*/", pos + 2);
    if (end == std::string_view::npos) {
        Error(pos, "comment not closed");
        // An unclosed block comment swallows the rest of the text.
        pos = text.size();
        return;
    }
    pos = end + 2;
}

bool Parser::ExpectsValue() const
{
    return expect == Expect::kRoot || expect == Expect::kValue || expect == Expect::kValueOrEnd;
}

Token Parser::Next()
{
    SkipSpaceAndComments();
    if (pos >= text.size())
        return Token::kEnd;
    tokenStart = pos;
    const char c = text[pos];
    switch (c) {
    case '{': ++pos; return Token::kBeginObject;
    case '}': ++pos; return Token::kEndObject;
    case '[': ++pos; return Token::kBeginArray;
    case ']': ++pos; return Token::kEndArray;
    case ':': ++pos; return Token::kColon;
    case ',': ++pos; return Token::kComma;
    case '"':
        LexString(string);
        // Adjacent string literals are joined only where a value is expected, so a key is never
        // merged with what follows it.
        if (ExpectsValue())
            LexConcatenatedStrings(string);
        return Token::kString;
    default: break;
    }
    if (c == '-' || IsDigit(c))
        return LexNumber();
    if (IsWordChar(c))
        return LexWord();
    // The character is reported and returned as kSkipped, which Handle ignores, so the parse state
    // stays as it was.
    Error(pos, "unexpected character");
    ++pos;
    return Token::kSkipped;
}

bool Parser::LexString(std::string& out)
{
    const size_t start = pos++;
    out.clear();
    bool tooLong = false;
    std::string discarded;
    // flush copies the clean run [from, to) into `out`; once the string passes kMaxStringBytes
    // nothing more is copied and the error is reported once at the end.
    auto flush = [&](size_t from, size_t to) {
        if (tooLong || from == to)
            return;
        if (out.size() + (to - from) > TolerantJsonReader::kMaxStringBytes) {
            tooLong = true;
            return;
        }
        out.append(text.data() + from, to - from);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t run = pos;
    for (;;) {
        // Plain ASCII bytes advance with one table lookup each; only stop bytes leave this loop.
        while (pos < text.size() && !kStringStops[bytes[pos]])
            ++pos;
        if (pos >= text.size()) {
            Error(start, "string not closed");
            return false;
        }
        const unsigned char b = bytes[pos];
        // A valid multi-byte sequence is skipped without flushing, so it stays part of the current
        // run and is copied with it.
        if (b >= 0x80) {
            const size_t length = Utf8SequenceLength(bytes + pos, text.size() - pos);
            if (length != 0) {
                pos += length;
                continue;
            }
        }
        flush(run, pos);
        if (b == '"') {
            ++pos;
            break;
        }
        if (b == '\\') {
            discarded.clear();
            // Past the limit, escapes are still parsed to find the string's end but decode into
            // `discarded`. A bad escape is dropped and scanning goes on; only running out of text
            // ends the string.
            if (!LexEscape(tooLong ? discarded : out) && pos >= text.size())
                return false;
        } else if (b >= 0x80) {
            // An invalid byte is dropped from the value and the string continues.
            Error(pos++, "invalid UTF-8 in string");
        } else if (b == '\n' || b == '\r' || b == '\t') {
            // Raw newlines and tabs are kept in the value with a warning; other control characters
            // are dropped as errors.
            Warning(pos, "string split over lines");
            if (!tooLong)
                out += static_cast<char>(b);
            ++pos;
        } else {
            Error(pos++, "control character in string");
        }
        // Escapes and kept characters bypass flush, so the limit is checked here too.
        if (out.size() > TolerantJsonReader::kMaxStringBytes)
            tooLong = true;
        run = pos;
    }
    if (tooLong) {
        Error(start, "string too long");
        // A too-long string becomes empty rather than truncated.
        out.clear();
        return false;
    }
    return true;
}

bool Parser::LexEscape(std::string& out)
{
    ++pos;
    if (pos >= text.size()) {
        // A backslash as the last byte of the text.
        Error(pos, "string not closed");
        return false;
    }
    const char e = text[pos++];
    switch (e) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': return LexUnicodeEscape(out);
    // Reported at the backslash, two bytes back, and the escape adds nothing to the value.
    default: Error(pos - 2, "invalid escape in string"); return false;
    }
}

bool Parser::ReadHex4(uint32_t& value)
{
    if (text.size() - pos < 4)
        return false;
    const char* first = text.data() + pos;
    // from_chars in base 16 into an unsigned target takes no sign and no "0x", so "00e9" reads as
    // 0xE9 while "+0e9" or "0x12" fail.
    const auto [end, ec] = std::from_chars(first, first + 4, value, 16);
    if (ec != std::errc() || end != first + 4)
        return false;
    pos += 4;
    return true;
}

bool Parser::LexUnicodeEscape(std::string& out)
{
    const size_t at = pos - 2;
    uint32_t cp = 0;
    if (!ReadHex4(cp)) {
        Error(at, "invalid \\u escape");
        return false;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        uint32_t low = 0;
        if (text.substr(pos, 2) != "\\u" || (pos += 2, !ReadHex4(low)) || low < 0xDC00 || low > 0xDFFF) {
            Error(at, "unpaired surrogate in \\u escape");
            return false;
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        Error(at, "unpaired surrogate in \\u escape");
        return false;
    }
    AppendUtf8(out, cp);
    return true;
}

void Parser::LexConcatenatedStrings(std::string& out)
{
    std::string more;
    for (;;) {
        SkipSpaceAndComments();
        if (pos >= text.size() || text[pos] != '"')
            return;
        // Each further piece counts as a warning.
        Warning(pos, "string split over lines");
        LexString(more);
        // The piece that would pass kMaxStringBytes is dropped and joining stops; the value keeps
        // what was joined so far.
        if (out.size() + more.size() > TolerantJsonReader::kMaxStringBytes) {
            Error(pos, "string too long");
            return;
        }
        out += more;
    }
}

Token Parser::LexNumber()
{
    const size_t start = pos;
    auto digits = [&] {
        const size_t from = pos;
        while (pos < text.size() && IsDigit(text[pos]))
            ++pos;
        return pos > from;
    };
    bool wellFormed = true;
    bool integer = true;
    if (text[pos] == '-')
        ++pos;
    // A leading "0" takes no more digits here, so in "01" the "1" is left for the loop below to
    // mark ill-formed.
    if (pos < text.size() && text[pos] == '0')
        ++pos;
    else
        wellFormed = digits();
    if (wellFormed && pos < text.size() && text[pos] == '.') {
        ++pos;
        integer = false;
        wellFormed = digits();
    }
    if (wellFormed && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        integer = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        wellFormed = digits();
    }
    // "01", "1.2.3" and "12px" are one bad token, not a number followed by something else.
    while (pos < text.size() && (IsWordChar(text[pos]) || text[pos] == '.' || text[pos] == '+' ||
                                   text[pos] == '-')) {
        wellFormed = false;
        ++pos;
    }
    // An ill-formed or out-of-range number still yields kScalar, carrying null into the tree, so
    // the structure around it is kept.
    scalar = nullptr;
    if (!wellFormed) {
        Error(start, "invalid number");
        return Token::kScalar;
    }
    const char* first = text.data() + start;
    const char* last = text.data() + pos;
    // Integers try int64_t, then uint64_t for positives past its range, then double:
    // "18446744073709551615" fits uint64_t, "-9223372036854775809" and "1e3" become doubles.
    if (integer) {
        int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc()) {
            scalar = value;
            return Token::kScalar;
        }
        uint64_t unsignedValue = 0;
        if (*first != '-' && std::from_chars(first, last, unsignedValue).ec == std::errc()) {
            scalar = unsignedValue;
            return Token::kScalar;
        }
    }
    double value = 0;
    // Only a double beyond range fails here, e.g. "1e400"; the text was already checked to be well
    // formed.
    if (std::from_chars(first, last, value).ec != std::errc()) {
        Error(start, "number out of range");
        return Token::kScalar;
    }
    scalar = value;
    return Token::kScalar;
}

Token Parser::LexWord()
{
    const size_t start = pos;
    while (pos < text.size() && IsWordChar(text[pos]))
        ++pos;
    const std::string_view word = text.substr(start, pos - start);
    scalar = nullptr;
    // Letter case is ignored, so "True" gives true; the warning below marks any spelling other
    // than the lowercase one.
    if (EqualsIgnoringCase(word, "true"))
        scalar = true;
    else if (EqualsIgnoringCase(word, "false"))
        scalar = false;
    else if (!EqualsIgnoringCase(word, "null")) {
        // Words such as "NaN" or an unquoted key become an error and a null scalar.
        Error(start, "unknown word");
        return Token::kScalar;
    }
    if (word != "true" && word != "false" && word != "null")
        Warning(start, "literal in another letter case");
    return Token::kScalar;
}

void Parser::Handle(Token token)
{
    // Skipped characters were already reported by Next and leave `expect` unchanged.
    if (token == Token::kSkipped)
        return;
    switch (expect) {
    case Expect::kRoot:
    case Expect::kValue:
    case Expect::kValueOrEnd: HandleValuePosition(token); break;
    case Expect::kKeyOrEnd:
    case Expect::kKey: HandleKeyPosition(token); break;
    case Expect::kColon:
        if (token == Token::kColon)
            expect = Expect::kValue;
        else
            Unexpected(token);
        break;
    case Expect::kCommaOrEnd: HandleCommaOrEnd(token); break;
    case Expect::kDone:
        Error(tokenStart, "text after the end of the document");
        // Anything after the root value ends the parse at once.
        stopped = true;
        break;
    }
}

void Parser::HandleValuePosition(Token token)
{
    switch (token) {
    case Token::kBeginObject: Open(true); break;
    case Token::kBeginArray: Open(false); break;
    case Token::kString: AddValue(Json(std::move(string))); break;
    case Token::kScalar: AddValue(std::move(scalar)); break;
    case Token::kEndArray:
        // A "]" closes an array here only right after "["; after a comma, as in "[1,]", it is an
        // unexpected closing bracket.
        if (expect == Expect::kValueOrEnd) {
            Close();
            break;
        }
        [[fallthrough]];
    default: Unexpected(token); break;
    }
}

void Parser::HandleKeyPosition(Token token)
{
    if (token == Token::kString) {
        Top().key = std::move(string);
        expect = Expect::kColon;
        return;
    }
    if (token == Token::kEndObject) {
        // A trailing comma, as in {"a":1,}, is an error, but the object is still closed and kept.
        if (expect == Expect::kKey)
            Error(tokenStart, "comma before '}'");
        Close();
        return;
    }
    Unexpected(token);
}

void Parser::HandleCommaOrEnd(Token token)
{
    const bool inObject = Top().isObject;
    if (token == Token::kComma) {
        // A comma only changes the state; a missing comma is caught by Unexpected when a value
        // arrives in kCommaOrEnd.
        expect = inObject ? Expect::kKey : Expect::kValue;
    } else if ((token == Token::kEndObject && inObject) || (token == Token::kEndArray && !inObject)) {
        Close();
    } else {
        Unexpected(token);
    }
}

void Parser::Unexpected(Token token)
{
    // Unexpected reports but changes no state, so the parser passes over tokens until one fits
    // what `expect` still wants.
    switch (token) {
    case Token::kEndObject:
    case Token::kEndArray: Error(tokenStart, "unexpected closing bracket"); break;
    case Token::kColon: Error(tokenStart, "unexpected ':'"); break;
    case Token::kComma: Error(tokenStart, "unexpected ','"); break;
    default: Error(tokenStart, expect == Expect::kCommaOrEnd ? "missing ','" : "value not expected here"); break;
    }
}

void Parser::Open(bool isObject)
{
    // Exceeding kMaxDepth stops the whole parse rather than skipping the container.
    if (depth >= TolerantJsonReader::kMaxDepth) {
        Error(tokenStart, "nesting too deep");
        stopped = true;
        return;
    }
    if (depth == frames.size())
        frames.emplace_back();
    frames[depth++].isObject = isObject;
    expect = isObject ? Expect::kKeyOrEnd : Expect::kValueOrEnd;
}

void Parser::Close()
{
    Frame& frame = Top();
    Json value;
    if (frame.isObject) {
        Json::object_t object;
        object.reserve(frame.members.size());
        for (auto& member : frame.members)
            object.emplace_back(std::move(member.first), std::move(member.second));
        value = Json(std::move(object));
    } else {
        Json::array_t array;
        array.reserve(frame.elements.size());
        for (auto& element : frame.elements)
            array.push_back(std::move(element));
        value = Json(std::move(array));
    }
    frame.members.clear();
    frame.elements.clear();
    // An index sized for a huge object must not make clearing every later small one costly.
    frame.index.reset();
    // Depth drops before AddValue so the finished value goes to the parent frame, or becomes the
    // root at depth 0.
    --depth;
    AddValue(std::move(value));
}

void Parser::AddValue(Json&& value)
{
    if (depth == 0) {
        root = std::move(value);
        // Any token after this is handled by the kDone case in Handle.
        expect = Expect::kDone;
        return;
    }
    Frame& frame = Top();
    if (frame.isObject)
        InsertMember(frame, std::move(value));
    else
        frame.elements.push_back(std::move(value));
    expect = Expect::kCommaOrEnd;
}

// A repeated key keeps its first position and takes the last value.
void Parser::InsertMember(Frame& frame, Json&& value)
{
    auto& members = frame.members;
    if (frame.index) {
        // With an index, a new key maps to the slot it is about to take at the end of `members`.
        const auto [it, added] = frame.index->try_emplace(frame.key, members.size());
        if (!added) {
            members[it->second].second = std::move(value);
            return;
        }
    } else {
        for (auto& member : members) {
            if (member.first == frame.key) {
                member.second = std::move(value);
                return;
            }
        }
        // The 17th distinct key (kIndexThreshold is 16) builds the index from the 16 members plus
        // the new key at slot 16; from then on lookups go through the map.
        if (members.size() == kIndexThreshold) {
            frame.index = std::make_unique<std::unordered_map<std::string, size_t>>();
            for (size_t i = 0; i < members.size(); ++i)
                frame.index->emplace(members[i].first, i);
            frame.index->emplace(frame.key, members.size());
        }
    }
    // The key is moved out here; Frame::key is set again when the next key is read.
    members.emplace_back(std::move(frame.key), std::move(value));
}

void Parser::Finish()
{
    if (expect == Expect::kDone)
        return;
    // Empty text, or text with only spaces and comments, reaches here with no value.
    if (depth == 0) {
        Error(pos, "no value in the document");
        return;
    }
    if (expect == Expect::kValue || expect == Expect::kKey || expect == Expect::kColon)
        Error(pos, "document ends inside a member");
    while (depth != 0) {
        Warning(pos, Top().isObject ? "missing '}'" : "missing ']'");
        // A member whose value never came is dropped: for {"a":1,"b": the result is {"a":1}.
        if (expect == Expect::kColon || expect == Expect::kValue) {
            // Whatever was started stays out of the value; the document is invalid anyway.
            expect = Expect::kCommaOrEnd;
        }
        // Each Close adds the container to its parent and leaves `expect` at kCommaOrEnd, so outer
        // levels close the same way.
        Close();
    }
}

}  // namespace

int TolerantJsonReader::Parse(std::string_view text, nlohmann::ordered_json& root)
{
    Parser parser(text);
    // root is overwritten even when errors occurred; it holds the part of the document that could
    // be built.
    root = parser.Run();
    errors = parser.errors;
    warnings = parser.warnings;
    messages = std::move(parser.messages);
    // The return value is the error count, so 0 means no errors, though warnings may remain.
    return errors;
}
