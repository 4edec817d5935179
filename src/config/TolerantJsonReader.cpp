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
    bool isObject = false;
    std::vector<std::pair<std::string, Json>> members;
    Json::array_t elements;
    std::string key;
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
    if (InRange(b, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(b, 0xE0, 0xEF)) {
        length = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (InRange(b, 0xF0, 0xF4)) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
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
    return word.size() == lower.size() &&
           std::equal(word.begin(), word.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Json Run();

    int errors = 0;
    int warnings = 0;
    std::vector<std::string> messages;

private:
    // Diagnostics.
    void Report(const char* kind, size_t at, const std::string& what);
    void Error(size_t at, const std::string& what);
    void Warning(size_t at, const std::string& what);
    bool Stopped() const { return stopped_ || errors >= TolerantJsonReader::kMaxErrors; }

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

    std::string_view text_;
    size_t pos_ = 0;
    size_t tokenStart_ = 0;
    std::string string_;
    Json scalar_;
    // Frames are kept when their container closes and reused by the next one at the same depth,
    // so their buffers grow once instead of once per container.
    std::vector<Frame> frames_;
    size_t depth_ = 0;
    Frame& Top() { return frames_[depth_ - 1]; }
    Expect expect_ = Expect::kRoot;
    Json root_;
    bool stopped_ = false;
    // Line numbers are counted lazily from the last reported position, which only moves forward.
    size_t linePos_ = 0;
    size_t line_ = 1;
};

void Parser::Report(const char* kind, size_t at, const std::string& what)
{
    if (messages.size() >= TolerantJsonReader::kMaxMessages)
        return;
    at = std::max(std::min(at, text_.size()), linePos_);
    line_ += static_cast<size_t>(std::count(text_.begin() + static_cast<ptrdiff_t>(linePos_),
                                            text_.begin() + static_cast<ptrdiff_t>(at), '\n'));
    linePos_ = at;
    messages.push_back("line " + std::to_string(line_) + ": " + kind + ": " + what);
}

void Parser::Error(size_t at, const std::string& what)
{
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
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos_ = 3;
    while (!Stopped()) {
        const Token token = Next();
        if (token == Token::kEnd) {
            Finish();
            break;
        }
        Handle(token);
    }
    return std::move(root_);
}

void Parser::SkipSpaceAndComments()
{
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            SkipLineComment();
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
            SkipBlockComment();
        } else {
            return;
        }
    }
}

void Parser::SkipLineComment()
{
    Warning(pos_, "comment");
    const size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
}

void Parser::SkipBlockComment()
{
    Warning(pos_, "comment");
    const size_t end = text_.find("*/", pos_ + 2);
    if (end == std::string_view::npos) {
        Error(pos_, "comment not closed");
        pos_ = text_.size();
        return;
    }
    pos_ = end + 2;
}

bool Parser::ExpectsValue() const
{
    return expect_ == Expect::kRoot || expect_ == Expect::kValue || expect_ == Expect::kValueOrEnd;
}

Token Parser::Next()
{
    SkipSpaceAndComments();
    if (pos_ >= text_.size())
        return Token::kEnd;
    tokenStart_ = pos_;
    const char c = text_[pos_];
    switch (c) {
    case '{': ++pos_; return Token::kBeginObject;
    case '}': ++pos_; return Token::kEndObject;
    case '[': ++pos_; return Token::kBeginArray;
    case ']': ++pos_; return Token::kEndArray;
    case ':': ++pos_; return Token::kColon;
    case ',': ++pos_; return Token::kComma;
    case '"':
        LexString(string_);
        if (ExpectsValue())
            LexConcatenatedStrings(string_);
        return Token::kString;
    default: break;
    }
    if (c == '-' || IsDigit(c))
        return LexNumber();
    if (IsWordChar(c))
        return LexWord();
    Error(pos_, "unexpected character");
    ++pos_;
    return Token::kSkipped;
}

bool Parser::LexString(std::string& out)
{
    const size_t start = pos_++;
    out.clear();
    bool tooLong = false;
    std::string discarded;
    auto flush = [&](size_t from, size_t to) {
        if (tooLong || from == to)
            return;
        if (out.size() + (to - from) > TolerantJsonReader::kMaxStringBytes) {
            tooLong = true;
            return;
        }
        out.append(text_.data() + from, to - from);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    size_t run = pos_;
    for (;;) {
        while (pos_ < text_.size() && !kStringStops[bytes[pos_]])
            ++pos_;
        if (pos_ >= text_.size()) {
            Error(start, "string not closed");
            return false;
        }
        const unsigned char b = bytes[pos_];
        if (b >= 0x80) {
            const size_t length = Utf8SequenceLength(bytes + pos_, text_.size() - pos_);
            if (length != 0) {
                pos_ += length;
                continue;
            }
        }
        flush(run, pos_);
        if (b == '"') {
            ++pos_;
            break;
        }
        if (b == '\\') {
            discarded.clear();
            if (!LexEscape(tooLong ? discarded : out) && pos_ >= text_.size())
                return false;
        } else if (b >= 0x80) {
            Error(pos_++, "invalid UTF-8 in string");
        } else if (b == '\n' || b == '\r' || b == '\t') {
            Warning(pos_, "string split over lines");
            if (!tooLong)
                out += static_cast<char>(b);
            ++pos_;
        } else {
            Error(pos_++, "control character in string");
        }
        if (out.size() > TolerantJsonReader::kMaxStringBytes)
            tooLong = true;
        run = pos_;
    }
    if (tooLong) {
        Error(start, "string too long");
        out.clear();
        return false;
    }
    return true;
}

bool Parser::LexEscape(std::string& out)
{
    ++pos_;
    if (pos_ >= text_.size()) {
        Error(pos_, "string not closed");
        return false;
    }
    const char e = text_[pos_++];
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
    default: Error(pos_ - 2, "invalid escape in string"); return false;
    }
}

bool Parser::ReadHex4(uint32_t& value)
{
    if (text_.size() - pos_ < 4)
        return false;
    const char* first = text_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, first + 4, value, 16);
    if (ec != std::errc() || end != first + 4)
        return false;
    pos_ += 4;
    return true;
}

bool Parser::LexUnicodeEscape(std::string& out)
{
    const size_t at = pos_ - 2;
    uint32_t cp = 0;
    if (!ReadHex4(cp)) {
        Error(at, "invalid \\u escape");
        return false;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        uint32_t low = 0;
        if (text_.substr(pos_, 2) != "\\u" || (pos_ += 2, !ReadHex4(low)) || low < 0xDC00 || low > 0xDFFF) {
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
        if (pos_ >= text_.size() || text_[pos_] != '"')
            return;
        Warning(pos_, "string split over lines");
        LexString(more);
        if (out.size() + more.size() > TolerantJsonReader::kMaxStringBytes) {
            Error(pos_, "string too long");
            return;
        }
        out += more;
    }
}

Token Parser::LexNumber()
{
    const size_t start = pos_;
    auto digits = [&] {
        const size_t from = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        return pos_ > from;
    };
    bool wellFormed = true;
    bool integer = true;
    if (text_[pos_] == '-')
        ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0')
        ++pos_;
    else
        wellFormed = digits();
    if (wellFormed && pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        integer = false;
        wellFormed = digits();
    }
    if (wellFormed && pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        integer = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        wellFormed = digits();
    }
    // "01", "1.2.3" and "12px" are one bad token, not a number followed by something else.
    while (pos_ < text_.size() && (IsWordChar(text_[pos_]) || text_[pos_] == '.' || text_[pos_] == '+' ||
                                   text_[pos_] == '-')) {
        wellFormed = false;
        ++pos_;
    }
    scalar_ = nullptr;
    if (!wellFormed) {
        Error(start, "invalid number");
        return Token::kScalar;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (integer) {
        int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc()) {
            scalar_ = value;
            return Token::kScalar;
        }
        uint64_t unsignedValue = 0;
        if (*first != '-' && std::from_chars(first, last, unsignedValue).ec == std::errc()) {
            scalar_ = unsignedValue;
            return Token::kScalar;
        }
    }
    double value = 0;
    if (std::from_chars(first, last, value).ec != std::errc()) {
        Error(start, "number out of range");
        return Token::kScalar;
    }
    scalar_ = value;
    return Token::kScalar;
}

Token Parser::LexWord()
{
    const size_t start = pos_;
    while (pos_ < text_.size() && IsWordChar(text_[pos_]))
        ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    scalar_ = nullptr;
    if (EqualsIgnoringCase(word, "true"))
        scalar_ = true;
    else if (EqualsIgnoringCase(word, "false"))
        scalar_ = false;
    else if (!EqualsIgnoringCase(word, "null")) {
        Error(start, "unknown word");
        return Token::kScalar;
    }
    if (word != "true" && word != "false" && word != "null")
        Warning(start, "literal in another letter case");
    return Token::kScalar;
}

void Parser::Handle(Token token)
{
    if (token == Token::kSkipped)
        return;
    switch (expect_) {
    case Expect::kRoot:
    case Expect::kValue:
    case Expect::kValueOrEnd: HandleValuePosition(token); break;
    case Expect::kKeyOrEnd:
    case Expect::kKey: HandleKeyPosition(token); break;
    case Expect::kColon:
        if (token == Token::kColon)
            expect_ = Expect::kValue;
        else
            Unexpected(token);
        break;
    case Expect::kCommaOrEnd: HandleCommaOrEnd(token); break;
    case Expect::kDone:
        Error(tokenStart_, "text after the end of the document");
        stopped_ = true;
        break;
    }
}

void Parser::HandleValuePosition(Token token)
{
    switch (token) {
    case Token::kBeginObject: Open(true); break;
    case Token::kBeginArray: Open(false); break;
    case Token::kString: AddValue(Json(std::move(string_))); break;
    case Token::kScalar: AddValue(std::move(scalar_)); break;
    case Token::kEndArray:
        if (expect_ == Expect::kValueOrEnd) {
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
        Top().key = std::move(string_);
        expect_ = Expect::kColon;
        return;
    }
    if (token == Token::kEndObject) {
        if (expect_ == Expect::kKey)
            Error(tokenStart_, "comma before '}'");
        Close();
        return;
    }
    Unexpected(token);
}

void Parser::HandleCommaOrEnd(Token token)
{
    const bool inObject = Top().isObject;
    if (token == Token::kComma) {
        expect_ = inObject ? Expect::kKey : Expect::kValue;
    } else if ((token == Token::kEndObject && inObject) || (token == Token::kEndArray && !inObject)) {
        Close();
    } else {
        Unexpected(token);
    }
}

void Parser::Unexpected(Token token)
{
    switch (token) {
    case Token::kEndObject:
    case Token::kEndArray: Error(tokenStart_, "unexpected closing bracket"); break;
    case Token::kColon: Error(tokenStart_, "unexpected ':'"); break;
    case Token::kComma: Error(tokenStart_, "unexpected ','"); break;
    default: Error(tokenStart_, expect_ == Expect::kCommaOrEnd ? "missing ','" : "value not expected here"); break;
    }
}

void Parser::Open(bool isObject)
{
    if (depth_ >= TolerantJsonReader::kMaxDepth) {
        Error(tokenStart_, "nesting too deep");
        stopped_ = true;
        return;
    }
    if (depth_ == frames_.size())
        frames_.emplace_back();
    frames_[depth_++].isObject = isObject;
    expect_ = isObject ? Expect::kKeyOrEnd : Expect::kValueOrEnd;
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
    --depth_;
    AddValue(std::move(value));
}

void Parser::AddValue(Json&& value)
{
    if (depth_ == 0) {
        root_ = std::move(value);
        expect_ = Expect::kDone;
        return;
    }
    Frame& frame = Top();
    if (frame.isObject)
        InsertMember(frame, std::move(value));
    else
        frame.elements.push_back(std::move(value));
    expect_ = Expect::kCommaOrEnd;
}

// A repeated key keeps its first position and takes the last value.
void Parser::InsertMember(Frame& frame, Json&& value)
{
    auto& members = frame.members;
    if (frame.index) {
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
        if (members.size() == kIndexThreshold) {
            frame.index = std::make_unique<std::unordered_map<std::string, size_t>>();
            for (size_t i = 0; i < members.size(); ++i)
                frame.index->emplace(members[i].first, i);
            frame.index->emplace(frame.key, members.size());
        }
    }
    members.emplace_back(std::move(frame.key), std::move(value));
}

void Parser::Finish()
{
    if (expect_ == Expect::kDone)
        return;
    if (depth_ == 0) {
        Error(pos_, "no value in the document");
        return;
    }
    if (expect_ == Expect::kValue || expect_ == Expect::kKey || expect_ == Expect::kColon)
        Error(pos_, "document ends inside a member");
    while (depth_ != 0) {
        Warning(pos_, Top().isObject ? "missing '}'" : "missing ']'");
        if (expect_ == Expect::kColon || expect_ == Expect::kValue) {
            // Whatever was started stays out of the value; the document is invalid anyway.
            expect_ = Expect::kCommaOrEnd;
        }
        Close();
    }
}

}  // namespace

int TolerantJsonReader::Parse(std::string_view text, nlohmann::ordered_json& root)
{
    Parser parser(text);
    root = parser.Run();
    errors = parser.errors;
    warnings = parser.warnings;
    messages = std::move(parser.messages);
    return errors;
}
