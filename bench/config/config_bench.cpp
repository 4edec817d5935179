// SPDX-License-Identifier: MIT
// Building the configuration model from a large generated document, next to a plain
// nlohmann::json parse of the same bytes. The model's reader keeps member order, tolerates
// hand-edited documents and converts every text, so the ratio shows what that costs.
#include "common/BenchRow.h"
#include "config/AgentConfiguration.h"
#include "config/TolerantJsonReader.h"
#include "settings/AgentPaths.h"

#include <nlohmann/json.hpp>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// 10 << 20 = 10,485,760 bytes, the size the generated document must reach.
constexpr size_t kTargetBytes = size_t{10} << 20;
// Each piece of work runs this many times. The row shows the best and the median of these samples.
constexpr int kRounds = 7;

std::string Engine(size_t i)
{
    const std::string n = std::to_string(i);
    return "\"session-" + n + "\": {\"name\": \"Session " + n + " \\u00e9\", " +
           "\"command\": [\"$(packages)/engine-" + n + "/bin/engine\", \"--profile\", \"$(exec)/../data/p" + n +
           "\", \"--start=https://intranet.example/apps/" + n + "/index.html\"], " +
           "\"urls\": [\"https://app" + n + ".example/*\", \"http://legacy" + n + ".example/path/*\"], " +
           "\"zone-allow\": [\"*.example\", \"*.example.org\"], \"zone-deny\": [\"*.ads.example\"], " +
           "\"packages\": [\"engine-" + n + "\", \"runtime\"], \"file-substitution-list\": [\"prefs/user.js\"], " +
           "\"settings\": {\"prefs/user.js\": \"user_pref(\\\"dir\\\", \\\"$(session_dir|unix_sep)\\\");\\n" +
           std::string(400, 'x') + "\", \"engine.ini\": \"[main]\\nid=" + n + "\\n\"}, " +
           "\"settings_base64\": {\"cert.der\": \"" + std::string(200, 'A') + "\"}, " +
           "\"env\": {\"TN_ENGINE_TYPE\": \"worker\", \"ENGINE_HOME\": \"$(packages)/engine-" + n + "\", " +
           "\"ENGINE_LOG\": \"$(data)/log-" + n + ".txt\"}, \"enabled\": true, \"weight\": " + n + ".25}";
}

std::string Package(size_t i)
{
    const std::string n = std::to_string(i);
    // The size is 100000 + i, so every entry differs. The prefetch flag is true for odd i and
    // false for even i.
    return "\"engine-" + n + "\": {\"name\": \"Engine " + n + "\", \"file\": \"engine-" + n +
           ".zip\", \"sha1\": \"3f786850e387550fdab836ed7e6dc881de23001b\", \"size\": " + std::to_string(100000 + i) +
           ", \"patch_file\": \"engine-" + n + ".bsdiff\", \"patch_sha1\": \"89e6c98d92887913cadf06b2adb97f26cde4849b\", " +
           "\"patch_size\": 4096, \"prefetch\": " + (i % 2 ? "true" : "false") + "}";
}

std::string GenerateDocument(size_t& engines)
{
    std::string packages;
    std::string configs;
    engines = 0;
    // The size is checked before each pair is added, so the last pair can pass kTargetBytes.
    // engines ends equal to the number of pairs, which main compares with the counts read back.
    while (packages.size() + configs.size() < kTargetBytes) {
        // The separator goes only before the second and later entries, so neither object has a
        // trailing comma.
        packages += (engines ? ",\n    " : "") + Package(engines);
        configs += (engines ? ",\n    " : "") + Engine(engines);
        ++engines;
    }
    // The two generated lists become the "packages" and "configs" objects beside a fixed "browser"
    // member.
    return "{\n  \"browser\": {\"homepage\": \"https://intranet.example/\", \"command\": [\"$(packages)/browser/run\"], "
           "\"packages\": [\"browser\"], \"settings\": {\"a/b.ini\": \"x\"}, \"env\": {\"A\": \"$(data)\"}},\n"
           "  \"packages\": {\n    " + packages + "\n  },\n  \"configs\": {\n    " + configs + "\n  }\n}\n";
}

// Processor time of this thread: other programs on a busy machine do not count against it.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, tv_sec 2 and tv_nsec 500000000 give 2.5 seconds.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& work)
{
    const double start = ThreadSeconds();
    work();
    return ThreadSeconds() - start;
}

// The times of each piece of work over kRounds rounds; the pieces take turns within a round so
// that a busy machine slows them alike.
std::vector<std::vector<double>> SampleSeconds(const std::vector<std::function<void()>>& works)
{
    std::vector<std::vector<double>> samples(works.size());
    // Rounds are the outer loop, so every samples[i] ends with kRounds entries in run order.
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < works.size(); ++i)
            samples[i].push_back(Seconds(works[i]));
    }
    return samples;
}

std::vector<double> Milliseconds(std::vector<double> seconds)
{
    // The vector is taken by value, so the caller's seconds stay unchanged.
    for (double& value : seconds)
        value *= 1e3;
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // "--model-only" leaves out the comparison, for profiling the model alone.
    const bool modelOnly = argc > 1 && std::string(argv[1]) == "--model-only";
    // wx stays initialised for the whole of main, before the wx types below are used.
    wxInitializer toolkit;
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array rather than a
    // literal.
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (!scratch)
        return 1;
    const std::string dir = scratch;
    if (FILE* flag = fopen((dir + "/portable-flag").c_str(), "w"))
        fclose(flag);
    AgentPaths::Get().ResetForTests(wxString::FromUTF8(dir));

    size_t engines = 0;
    const std::string document = GenerateDocument(engines);
    wxMemoryBuffer bytes;
    // The bytes are copied into the buffer once here, outside the timed work.
    bytes.AppendData(document.data(), document.size());

    size_t modelEngines = 0;
    // Each round overwrites modelEngines, so the count checked at the end comes from the last
    // round.
    auto buildModel = [&] { modelEngines = AgentConfiguration::FromDocument(bytes)->engines.size(); };
    if (modelOnly) {
        SampleSeconds({buildModel});
        return 0;
    }
    size_t readMembers = 0;
    auto readDocument = [&] {
        TolerantJsonReader json;
        nlohmann::ordered_json root;
        // A nonzero parse result leaves readMembers at 0. It shows in the printed line but does
        // not affect the exit status.
        if (json.Parse(document, root) == 0)
            readMembers = root["configs"].size();
    };
    size_t parsedMembers = 0;
    auto parsePlain = [&] { parsedMembers = nlohmann::json::parse(document)["configs"].size(); };
    // Works run in the order model, plain parse, reader, which are indices 0, 1 and 2 below.
    const std::vector<std::vector<double>> samples = SampleSeconds({buildModel, parsePlain, readDocument});
    // Passing false picks the smallest time as each side's best.
    const double model = bench::Best(samples[0], false);
    const double plain = bench::Best(samples[1], false);
    const double reader = bench::Best(samples[2], false);

    std::printf("config: %.1f MB document, %zu engine configurations and as many packages\n",
                static_cast<double>(document.size()) / (1 << 20), engines);
    std::printf("config: model %.1f ms (%zu engines), nlohmann::json::parse %.1f ms (%zu configs), best of %d, processor time\n",
                model * 1e3, modelEngines, plain * 1e3, parsedMembers, kRounds);
    std::printf("config: of that the document reader alone %.1f ms (%zu configs)\n", reader * 1e3, readMembers);
    // All seven samples of each side, in milliseconds. "<=1.5" lets the model take up to 1.5 times
    // the plain parse.
    bench::PrintRow("configuration model (10 MB)", "ms", Milliseconds(samples[0]), "nlohmann::json::parse",
                    Milliseconds(samples[1]), "<=1.5");
    // The scratch path is quoted for the shell.
    std::system(("rm -rf '" + dir + "'").c_str());
    // Exits 1 when either count differs from the number generated, so a model that loses
    // configurations fails however fast it is.
    return modelEngines == engines && parsedMembers == engines ? 0 : 1;
}
