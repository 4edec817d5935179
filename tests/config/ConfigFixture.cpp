// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/CacheStateFile.h"
#include "settings/AgentPaths.h"

#include <zlib.h>

#include <sstream>
#include <stdexcept>

// An empty portable-flag file is written first, then AgentPaths is rooted at the test's program
// directory. The data, cache and packages directories used in the tests derive from that root.
void ConfigFixture::SetUp()
{
    WriteFile(program / "portable-flag", "");
    AgentPaths::Get().ResetForTests(program.Path());
}

void ConfigFixture::TearDown()
{
    // Reset without a path, so the next test does not inherit this fixture's directories.
    AgentPaths::Get().ResetForTests();
}

// Copies the text into a wxMemoryBuffer and builds through FromDocument, so compressed and plain
// input take the production path.
std::unique_ptr<AgentConfiguration> BuildConfiguration(const std::string& document, CacheStateStore& store)
{
    wxMemoryBuffer bytes;
    bytes.AppendData(document.data(), document.size());
    return AgentConfiguration::FromDocument(bytes, store);
}

// Uses a default TestCacheStore for tests that do not care about cache state.
std::unique_ptr<AgentConfiguration> BuildConfiguration(const std::string& document)
{
    TestCacheStore none;
    return BuildConfiguration(document, none);
}

namespace {

// A one-shot deflate. The output is sized by deflateBound, so a single Z_FINISH call must reach
// Z_STREAM_END, and anything else throws. Per zlib, windowBits 15 gives a zlib wrapper and 15 + 16
// a gzip wrapper. The string is trimmed to total_out.
std::string Deflate(const std::string& bytes, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// Each item is bracketed, so empty entries and item boundaries show in the text.
void DescribeList(std::ostringstream& out, const char* label, const wxArrayString& list)
{
    out << label << ":";
    for (const wxString& item : list)
        out << " [" << item.utf8_string() << "]";
    out << "\n";
}

void DescribeMap(std::ostringstream& out, const char* label, const TextMap& map)
{
    out << label << ":";
    for (const auto& [key, value] : map)
        out << " [" << key.utf8_string() << "=" << value.utf8_string() << "]";
    out << "\n";
}

void DescribeFile(std::ostringstream& out, const PackageFile& file)
{
    out << " file " << file.file.utf8_string() << " " << file.size << " " << file.sha1.utf8_string() << " "
        << file.localPath.utf8_string();
}

}  // namespace

std::string ZlibCompress(const std::string& bytes)
{
    return Deflate(bytes, 15);
}

std::string GzipCompress(const std::string& bytes)
{
    return Deflate(bytes, 15 + 16);
}

// Gives a text dump of the model that tests compare for equality. It covers the browser fields,
// each package with its file and optional patch, then the engines.
std::string Describe(const AgentConfiguration& c)
{
    std::ostringstream out;
    out << "configured " << c.configured << " homepage " << c.homepage.utf8_string() << " user " << c.userHomepage
        << " browser " << c.hasBrowser << "\n";
    DescribeList(out, "browserCommand", c.browserCommand);
    DescribeList(out, "browserPackages", c.browserPackages);
    DescribeMap(out, "browserEnv", c.browserEnv);
    DescribeMap(out, "browserSettings", c.browserSettings);
    for (const auto& p : c.packages) {
        out << "package " << p->id.utf8_string() << " '" << p->name.utf8_string() << "' " << p->directory.utf8_string()
            << " prefetch " << p->prefetch;
        DescribeFile(out, p->file);
        if (p->patch)
            DescribeFile(out, *p->patch);
        out << "\n";
    }
    // Valid engines are dumped before invalid ones, so an engine moving between the lists changes
    // the text even if its fields match.
    for (const auto* list : {&c.engines, &c.invalidEngines}) {
        for (const auto& e : *list) {
            out << "engine " << e->id.utf8_string() << " '" << e->name.utf8_string() << "' valid " << e->valid << "\n";
            DescribeList(out, " command", e->command);
            DescribeList(out, " urls", e->urls);
            DescribeList(out, " zoneAllow", e->zoneAllow);
            DescribeList(out, " zoneDeny", e->zoneDeny);
            DescribeList(out, " packages", e->packages);
            DescribeList(out, " substitution", e->fileSubstitutionList);
            DescribeMap(out, " env", e->env);
            DescribeMap(out, " settings", e->settings);
            DescribeMap(out, " settingsBase64", e->settingsBase64);
        }
    }
    return out.str();
}
