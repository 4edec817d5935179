// SPDX-License-Identifier: MIT
#include "nativehost/EngineNavigationHost.h"

#include "engines/NativeMessageFraming.h"

#include <utility>

namespace {

// Reads native messages one by one, answers each well-formed query by asking the agent through the
// stored callback, and writes the answer back in the same framing. The first refusal, from the
// framing or from a query without a URL, ends the loop with one prefixed line on the error stream.
constexpr char kProgram[] = "corvane-native-host: ";

std::string ReadRefusal(const NativeMessage& message)
{
    switch (message.result) {
    case NativeRead::kTooLong:
        return "message of " + std::to_string(message.length) + " bytes refused, at most " +
               std::to_string(kMaxNativeMessageBytes) + " are accepted";
    case NativeRead::kTruncated:
        return "the stream ended inside a message";
    case NativeRead::kNotJson:
        return "message refused: not JSON in UTF-8";
    default:
        return std::string();
    }
}

}  // namespace

EngineNavigationHost::EngineNavigationHost(std::string engine, AskAgent askAgent)
    : engineId(std::move(engine)), ask(std::move(askAgent))
{
}

int EngineNavigationHost::Run(std::istream& in, std::ostream& out, std::ostream& errors)
{
    for (;;) {
        const NativeMessage message = ReadNativeMessage(in);
        if (message.result == NativeRead::kEnd)
            return 0;
        // A framing failure and a bad query end in the same refusal string, so both leave through
        // the one exit below with code 1. Answer runs only when the read gave no refusal.
        std::string refusal = ReadRefusal(message);
        nlohmann::json answer;
        if (refusal.empty())
            answer = Answer(message.value, refusal);
        if (!refusal.empty()) {
            errors << kProgram << refusal << std::endl;
            return 1;
        }
        if (!WriteNativeMessage(out, answer)) {
            errors << kProgram << "the browser no longer reads the answers" << std::endl;
            return 1;
        }
    }
}

nlohmann::json EngineNavigationHost::Answer(const nlohmann::json& query, std::string& refusal)
{
    const auto url = query.is_object() ? query.find("url") : query.end();
    if (!query.is_object() || url == query.end() || !url->is_string() || url->get_ref<const std::string&>().empty()) {
        refusal = "message refused: no \"url\" text in a JSON object";
        return nullptr;
    }
    const std::string& text = url->get_ref<const std::string&>();
    // With an empty engine id the callback is never called and the answer is "stay".
    const bool handled = !engineId.empty() && ask(engineId, text);
    nlohmann::json answer = {{"decision", handled ? "handled" : "stay"}, {"url", text}};
    // "tab" is copied as whatever JSON value the query holds; without one, the answer has no "tab"
    // at all.
    if (const auto tab = query.find("tab"); tab != query.end())
        answer["tab"] = *tab;
    return answer;
}
