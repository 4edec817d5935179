// SPDX-License-Identifier: MIT
#include "config/JsonReadings.h"
#include "config/PathVariables.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// ReadText renders any value as text. Null and a missing member both give "null". Integers keep
// their exact form up to 18446744073709551615, while doubles get six decimals, so 1e-9 turns into
// "0.000000". Arrays, objects and the empty string give "".
TEST(JsonReadingsTest, TextReading)
{
    const Json object = Json::parse(R"({"s": "Caf\u00e9", "null": null, "int": -42, "big": 18446744073709551615,
        "float": 2.5, "tiny": 1e-9, "t": true, "f": false, "array": ["x"], "object": {"a": "b"}, "empty": ""})");
    const struct {
        const char* member;
        const char* text;
    } cases[] = {
        {"s", "Caf\xC3\xA9"}, {"missing", "null"}, {"null", "null"},   {"int", "-42"},
        {"big", "18446744073709551615"}, {"float", "2.500000"}, {"tiny", "0.000000"}, {"t", "true"},
        {"f", "false"},       {"array", ""},       {"object", ""},      {"empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadText(object, c.member).utf8_string(), c.text) << c.member;
    // A non-object has no members, so any name reads as missing.
    EXPECT_EQ(ReadText(Json(5), "s"), "null") << "members of a non-object are missing";
    // A 300-byte text, one with a non-ASCII ending, and one with an embedded NUL ("\0x" has length
    // 2) must each come back byte for byte.
    for (const std::string& text : {std::string(300, 'a'), std::string(300, 'a') + "\xC3\xA9", std::string("\0x", 2)}) {
        const wxString read = ReadText(Json{{"s", text}}, "s");
        EXPECT_EQ(read.utf8_string(), text);
    }
}

// ReadStringArray succeeds only for an array of strings. On "mixed" it appends "a", stops at the
// number and returns false, so "c" is never appended. Any non-array gives false with nothing
// appended.
TEST(JsonReadingsTest, StringArrayReading)
{
    const Json object = Json::parse(R"({"good": ["a", "b"], "empty": [], "mixed": ["a", 1, "c"],
        "string": "a", "object": {"0": "a"}, "null": null})");
    const struct {
        const char* member;
        bool result;
        const char* appended;
    } cases[] = {
        {"good", true, "a|b"},  {"empty", true, ""},   {"mixed", false, "a"}, {"string", false, ""},
        {"object", false, ""},  {"null", false, ""},   {"missing", false, ""},
    };
    for (const auto& c : cases) {
        // A fresh list is made per case, since the reader appends to what it is given.
        wxArrayString out;
        EXPECT_EQ(ReadStringArray(object, c.member, out), c.result) << c.member;
        EXPECT_EQ(wxJoin(out, '|'), c.appended) << c.member;
    }
}

// Entries with an empty key or a non-string value are skipped, and "a/b.ini" keeps its slash
// through TransformKey. A member that is missing or not an object leaves the map as it was rather
// than clearing it.
TEST(JsonReadingsTest, StringMapReading)
{
    const Json object = Json::parse(R"({"map": {"a/b.ini": "x", "": "no key", "n": 1, "o": {}, "z": "last"},
        "array": ["a"]})");
    TextMap map;
    ReadStringMap(object, "map", map, TransformKey);
    EXPECT_EQ(map, (TextMap{{"a/b.ini", "x"}, {"z", "last"}}));
    TextMap untouched{{"keep", "1"}};
    ReadStringMap(object, "array", untouched);
    ReadStringMap(object, "missing", untouched);
    EXPECT_EQ(untouched, (TextMap{{"keep", "1"}}));
}

// ReadLow32 keeps the low 32 bits of an integer: 4294967301 is 2^32 + 5 and gives 5, and -1 gives
// 0xFFFFFFFF. A float or a numeric string gives 0. ReadBool accepts only JSON booleans, so the
// string "false" yields the default true.
TEST(JsonReadingsTest, IntegerAndBooleanReadings)
{
    const Json object = Json::parse(R"({"small": 1200, "wide": 4294967301, "negative": -1, "float": 12.0,
        "text": "12", "yes": true, "no": false, "word": "false"})");
    EXPECT_EQ(ReadLow32(object, "small"), 1200u);
    EXPECT_EQ(ReadLow32(object, "wide"), 5u);
    EXPECT_EQ(ReadLow32(object, "negative"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadLow32(object, "float"), 0u);
    EXPECT_EQ(ReadLow32(object, "text"), 0u);
    EXPECT_EQ(ReadLow32(object, "missing"), 0u);
    EXPECT_TRUE(ReadBool(object, "yes", false));
    EXPECT_FALSE(ReadBool(object, "no", true));
    EXPECT_TRUE(ReadBool(object, "word", true));
    EXPECT_FALSE(ReadBool(object, "missing", false));
}

}  // namespace
