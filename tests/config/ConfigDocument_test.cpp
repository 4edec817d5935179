// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/ConfigDocument.h"
#include "config/TolerantJsonReader.h"

#include <zlib.h>

#include <string>

namespace {

using Json = nlohmann::ordered_json;

// This strict document touches every section: the browser, two packages (one with a patch), and
// two engines. The tolerant, compressed and damaged variants are measured against its Describe()
// output.
const std::string kStrictDocument = R"js({
  "browser": {"homepage": "https://intra.example/", "user-homepage": true,
              "command": ["$(packages)/browser/run", "--flag"], "packages": ["browser"],
              "settings": {"prefs/user.js": "pref(1);"}, "env": {"MODE": "kiosk"}},
  "packages": {
    "browser": {"name": "Browser", "file": "browser.zip", "sha1": "ab12", "size": 1200, "prefetch": false},
    "java": {"name": "Java", "file": "java.zip", "sha1": "cd34", "size": 77,
             "patch_file": "java.patch", "patch_sha1": "ef56", "patch_size": 9}
  },
  "configs": {
    "legacy": {"name": "Legacy \u00e9 apps", "urls": ["http://old.example/*"], "zone-allow": ["*.example"],
               "zone-deny": ["*.bad"], "packages": ["java"], "file-substitution-list": ["a.ini"],
               "settings": {"a.ini": "dir=$(session_dir)"}, "settings_base64": {"b.bin": "AAE="},
               "env": {"TN_ENGINE_TYPE": "ie", "HOME_DIR": "$(data)"}},
    "tool": {"name": "Tool", "command": ["$(exec)/../data/tool", "http://x.example/y"], "zone-allow": []}
  }
})js";

// True when ReadConfigDocument accepts the text; the parsed root is thrown away.
bool Reads(const std::string& text)
{
    Json root;
    return ReadConfigDocument(text.data(), text.size(), root);
}

// Returns the error count from Parse; a clean parse gives 0, as the warnings test asserts.
int ErrorsOf(const std::string& text)
{
    TolerantJsonReader reader;
    Json root;
    return reader.Parse(text, root);
}

class ConfigDocumentTest : public ConfigFixture {};

// The Describe() text must show "configured 1" first, so the equal comparisons below cannot pass
// with two failed builds.
TEST_F(ConfigDocumentTest, CompressedDocumentsReadLikeThePlainOne)
{
    const std::string plain = Describe(*BuildConfiguration(kStrictDocument));
    ASSERT_NE(plain.find("configured 1"), std::string::npos) << plain;
    EXPECT_EQ(Describe(*BuildConfiguration(GzipCompress(kStrictDocument))), plain);
    EXPECT_EQ(Describe(*BuildConfiguration(ZlibCompress(kStrictDocument))), plain);
}

// Only inputs longer than four bytes can be reported compressed. The four-byte rows are rejected
// even though their first bytes match five-byte rows that are accepted. The third five-byte row
// differs from the second only in its second byte, and it is not detected. "{  }", at four bytes,
// is then read as plain JSON.
TEST_F(ConfigDocumentTest, OnlyDocumentsLongerThanFourBytesAreDecompressed)
{
    const struct {
        std::string bytes;
        bool compressed;
    } cases[] = {
        {std::string("\x1f\x8b\x08\x00", 4), false},
        {std::string("\x78\x9c\x03\x00", 4), false},
        {std::string("\x1f\x8b\x08\x00\x00", 5), true},
        {std::string("\x78\x9c\x03\x00\x00", 5), true},
        {std::string("\x78\x01\x03\x00\x00", 5), false},
        {"{ }  ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCompressedDocument(c.bytes.data(), c.bytes.size()), c.compressed) << c.bytes.size();
    EXPECT_TRUE(Reads("{  }"));
}

// Damage takes five forms: a gzip stream cut in half, a zlib stream missing its last five bytes,
// and a middle byte flipped. One low bit is also flipped six bytes from the end, which lies in the
// gzip trailer's CRC-32. The last form is only the first ten bytes. Each must give an unconfigured
// result, not a partial model.
TEST_F(ConfigDocumentTest, DamagedCompressedDataIsInvalid)
{
    const std::string gzip = GzipCompress(kStrictDocument);
    const std::string zlib = ZlibCompress(kStrictDocument);
    std::string flipped = zlib;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    std::string badCheck = gzip;
    badCheck[badCheck.size() - 6] = static_cast<char>(badCheck[badCheck.size() - 6] ^ 0x01);
    for (const std::string& damaged :
         {gzip.substr(0, gzip.size() / 2), zlib.substr(0, zlib.size() - 5), flipped, badCheck, gzip.substr(0, 10)}) {
        EXPECT_FALSE(BuildConfiguration(damaged)->configured) << damaged.size();
    }
}

TEST_F(ConfigDocumentTest, TolerantFormsGiveTheSameModelAsTheStrictDocument)
{
    const std::string strict = Describe(*BuildConfiguration(kStrictDocument));
    // Replaces only the first occurrence, and find must succeed, so each "from" text must appear
    // in kStrictDocument.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each variant must describe exactly like the strict document, both plain and gzip-compressed.
    // "missing closing brackets" cuts at the last "}\n}", dropping the braces that close configs
    // and the root.
    const struct {
        const char* what;
        std::string document;
    } cases[] = {
        {"line comment", replaced(kStrictDocument, "\"packages\": {\n", "\"packages\": { // the cache\n")},
        {"block comment", "/* from the server */" + kStrictDocument},
        {"literals in any case", replaced(replaced(kStrictDocument, "true", "TRUE"), "false", "False")},
        {"missing closing brackets", kStrictDocument.substr(0, kStrictDocument.rfind("}\n}"))},
        {"string over lines", replaced(kStrictDocument, "\"Tool\"", "\"To\"\n   \"ol\"")},
        {"byte-order mark", "\xEF\xBB\xBF" + kStrictDocument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(*BuildConfiguration(c.document)), strict) << c.what;
        EXPECT_EQ(Describe(*BuildConfiguration(GzipCompress(c.document))), strict) << c.what;
    }
}

TEST_F(ConfigDocumentTest, WarningsAreCountedAndValuesKept)
{
    TolerantJsonReader reader;
    Json root;
    ASSERT_EQ(reader.Parse("{\"a\": NULL, \"b\": \"x\ny\", \"c\": [TrUe, // c\n {\"d\": 1", root), 0);
    EXPECT_EQ(reader.WarningCount(), 7);
    EXPECT_EQ(root.dump(), R"({"a":null,"b":"x\ny","c":[true,{"d":1}]})");
    EXPECT_EQ(reader.Messages().front(), "line 1: warning: literal in another letter case");
    EXPECT_EQ(reader.Messages()[2], "line 2: warning: literal in another letter case");
}

// Each of these texts is rejected as a whole. Tolerance covers comments, letter case, split
// strings and missing closers, but not these.
TEST_F(ConfigDocumentTest, EachErrorMakesTheDocumentInvalid)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"only a comment", "// nothing"},
        {"array root", "[1, 2]"},
        {"string root", "\"configs\""},
        {"trailing comma", R"({"configs": {}, })"},
        {"missing colon", R"({"configs" {}})"},
        {"missing comma", R"({"a": 1 "b": 2})"},
        {"mismatched bracket", R"({"a": [1, 2}})"},
        {"unclosed string", R"({"a": "x)"},
        {"unclosed comment", R"({"a": 1 /* )"},
        {"ends after a key", R"({"a")"},
        {"ends after a comma", R"({"a": 1,)"},
        {"unknown word", R"({"a": yes})"},
        {"single quotes", R"({'a': 1})"},
        {"text after the root", R"({} {})"},
        {"bad escape", R"({"a": "\q"})"},
        {"lone surrogate", R"({"a": "\ud800"})"},
        {"invalid UTF-8", "{\"a\": \"\xC3\x28\"}"},
        {"overlong UTF-8", "{\"a\": \"\xC0\xAF\"}"},
        {"UTF-8 surrogate", "{\"a\": \"\xED\xA0\x80\"}"},
        {"NUL in string", std::string("{\"a\": \"x\0y\"}", 12)},
        {"NUL outside", std::string("{\"a\": 1}\0", 9)},
        {"leading zero", R"({"a": 012})"},
        {"number with unit", R"({"a": 12px})"},
        {"number overflow", R"({"a": 1e999})"},
        {"number underflow", R"({"a": 1e-999})"},
        {"lone minus", R"({"a": -})"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Reads(c.text)) << c.what;
}

// Escapes are decoded, including a surrogate pair joined into one code point. 18446744073709551615
// stays an unsigned integer and -9223372036854775808 stays a signed one. The 20-digit
// 99999999999999999999 exceeds 64 bits and falls back to a float.
TEST_F(ConfigDocumentTest, ReadsEscapesAndLargeNumbers)
{
    Json root;
    const std::string text =
        R"({"s": "\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "big": 18446744073709551615, "huge": 1e300, "neg": -9223372036854775808, "over": 99999999999999999999})";
    ASSERT_TRUE(ReadConfigDocument(text.data(), text.size(), root));
    EXPECT_EQ(root["s"], "\"\\/\b\f\n\r\t\u00e9\U0001F600");
    EXPECT_TRUE(root["big"].is_number_unsigned());
    EXPECT_EQ(root["neg"].get<int64_t>(), INT64_MIN);
    EXPECT_TRUE(root["over"].is_number_float());
}

// The keys are k0 to k39, then k3 and k30 are repeated. The size stays 40, each repeated key takes
// its last value, and it keeps the position of its first appearance (index 3 and 30).
TEST_F(ConfigDocumentTest, RepeatedKeysKeepTheirPlaceAndTheLastValue)
{
    std::string text = "{";
    for (int i = 0; i < 40; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    text += "\"k3\": 300, \"k30\": 3000}";
    Json root;
    ASSERT_TRUE(ReadConfigDocument(text.data(), text.size(), root));
    ASSERT_EQ(root.size(), 40u);
    EXPECT_EQ(root["k3"], 300);
    EXPECT_EQ(root["k30"], 3000);
    std::vector<std::string> keys;
    for (const auto& member : root.items())
        keys.push_back(member.key());
    EXPECT_EQ(keys[3], "k3");
    EXPECT_EQ(keys[30], "k30");
}

TEST_F(ConfigDocumentTest, ReadingStopsAtThirtyErrors)
{
    EXPECT_EQ(ErrorsOf("{\"a\": 1 ? }"), 1);
    // One error on each of the lines 2 to 1001, then a comment, which would be a warning.
    std::string text = "{\"a\": [\n";
    for (int i = 0; i < 1000; ++i)
        text += "?\n";
    text += "] /* read only if reading went on */ }";
    TolerantJsonReader reader;
    Json root;
    EXPECT_EQ(reader.Parse(text, root), 30);
    EXPECT_EQ(reader.WarningCount(), 0);
    ASSERT_EQ(reader.Messages().size(), 30u);
    EXPECT_EQ(reader.Messages().back().rfind("line 31: error: ", 0), 0u) << reader.Messages().back();
}

// A million unclosed '[' or '{' must end as an invalid document rather than exhaust the stack. The
// root object plus kMaxDepth - 1 arrays is still read, since unclosed brackets are only warnings.
// A name of 100 MiB makes the whole configuration unconfigured.
TEST_F(ConfigDocumentTest, HostileInputEndsAsAnInvalidDocument)
{
    const std::string deep(1000000, '[');
    EXPECT_FALSE(Reads(deep));
    EXPECT_FALSE(Reads("{\"a\":" + std::string(1000000, '{')));
    std::string nested = "{\"a\":";
    for (size_t i = 1; i < TolerantJsonReader::kMaxDepth; ++i)
        nested += "[";
    EXPECT_TRUE(Reads(nested)) << "nesting up to the limit is read";

    std::string longName = R"({"configs": {"x": {"name": ")";
    longName.append(size_t{100} << 20, 'n');
    longName += R"(", "command": ["run"]}}})";
    EXPECT_FALSE(BuildConfiguration(longName)->configured);
}

TEST_F(ConfigDocumentTest, DecompressionStopsAtTheSizeLimit)
{
    // Streams the filler through deflate so that the test never holds the inflated size itself.
    z_stream stream{};
    // The loop runs kMaxDocumentBytes / 1 MiB + 1 times, so the inflated text exceeds
    // kMaxDocumentBytes by up to 1 MiB plus two braces. Spaces compress so well that the stream
    // stays under 1 MiB.
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out;
    const std::string chunk(1 << 20, ' ');
    auto feed = [&](const std::string& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        char buffer[1 << 16];
        // deflate is called again as long as it fills the whole 64 KiB buffer, since a full buffer
        // may mean more output is pending.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed("{", Z_NO_FLUSH);
    for (size_t i = 0; i <= kMaxDocumentBytes / chunk.size(); ++i)
        feed(chunk, Z_NO_FLUSH);
    feed("}", Z_FINISH);
    deflateEnd(&stream);
    EXPECT_LT(out.size(), size_t{1} << 20);
    EXPECT_FALSE(BuildConfiguration(out)->configured);
}

}  // namespace
