// SPDX-License-Identifier: MIT
// The native messaging host's conversation with a scripted browser, the agent played by a
// function that records what it was asked.
#include "nativehost/EngineNavigationHost.h"

#include "engines/NativeMessageFraming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the body preceded by its length as a 4-byte unsigned integer, copied in the machine's
// own byte order. For example, the 2-byte body "{}" becomes 6 bytes.
std::string Framed(const std::string& body)
{
    const auto length = static_cast<uint32_t>(body.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

struct Conversation {
    int status = -1;
    std::vector<nlohmann::json> answers;
    std::string errors;
    // Each call to the agent adds one entry here, in call order.
    std::vector<std::string> asked;  // "engine url"
};

// The agent takes every URL on a host named "other.example".
Conversation Talk(const std::string& engineId, const std::string& browserBytes)
{
    Conversation conversation;
    // The agent captures the conversation by reference, which holds because the host never
    // outlives this function. Its verdict decides the decision sent back for that URL.
    EngineNavigationHost host(engineId, [&](const std::string& engine, const std::string& url) {
        conversation.asked.push_back(engine + " " + url);
        return url.find("://other.example/") != std::string::npos;
    });
    std::istringstream in(browserBytes);
    std::stringstream out;
    std::ostringstream errors;
    // Run reads framed messages from the browser's bytes until the stream ends or a message is
    // refused. Answers go to out and refusal lines go to errors.
    conversation.status = host.Run(in, out, errors);
    conversation.errors = errors.str();
    // The host's output is read back with the same framing. The loop stops at the first result
    // other than a whole message, so a truncated answer would simply go missing.
    for (NativeMessage answer = ReadNativeMessage(out); answer.result == NativeRead::kMessage;
         answer = ReadNativeMessage(out))
        conversation.answers.push_back(answer.value);
    return conversation;
}

TEST(EngineNavigationHost, EachNavigationGetsTheAgentsDecision)
{
    // The three navigations give the agent a URL it declines and two it takes. The tab is a
    // number, then text, then absent, to show that it is echoed whatever its JSON type.
    const Conversation talk = Talk("office", Framed(R"({"url": "https://own.example/a", "tab": 4})") +
                                                 Framed(R"({"url": "https://other.example/b", "tab": "t9"})") +
                                                 Framed(R"({"url": "https://other.example/c"})"));
    EXPECT_EQ(talk.status, 0) << "the browser closed the stream";
    EXPECT_EQ(talk.errors, "");
    EXPECT_EQ(talk.asked, (std::vector<std::string>{"office https://own.example/a", "office https://other.example/b",
                                                    "office https://other.example/c"}));
    // A false verdict yields "stay" and a true one yields "handled". The tab comes back unchanged,
    // and no "tab" key is added when none was sent.
    EXPECT_EQ(talk.answers, (std::vector<nlohmann::json>{
                                {{"decision", "stay"}, {"url", "https://own.example/a"}, {"tab", 4}},
                                {{"decision", "handled"}, {"url", "https://other.example/b"}, {"tab", "t9"}},
                                {{"decision", "handled"}, {"url", "https://other.example/c"}},
                            }));
}

// A browser that is no engine (the user's own, with the extension installed all the same)
// never sends anything back to the agent.
TEST(EngineNavigationHost, ABrowserThatIsNoEngineKeepsEverything)
{
    // An empty engine id stands for the browser that is no engine. The URL would be taken by the
    // agent if it were asked.
    const Conversation talk = Talk("", Framed(R"({"url": "https://other.example/b", "tab": 1})"));
    EXPECT_EQ(talk.status, 0);
    EXPECT_TRUE(talk.asked.empty());
    ASSERT_EQ(talk.answers.size(), 1u);
    EXPECT_EQ(talk.answers[0]["decision"], "stay");
}

// What the host cannot read ends it with one line; what was answered before stays answered.
TEST(EngineNavigationHost, WhatCannotBeReadEndsTheHost)
{
    const std::string first = Framed(R"({"url": "https://other.example/b"})");
    // Each case holds the raw bytes of one bad message and the single line the host is expected to
    // write for it.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"too long", std::string("\x01\x00\x01\x00{", 5), "corvane-native-host: message of 65537 bytes refused, at most 65536 are accepted\n"},
        {"cut short", std::string("\x60\xea\x00\x00{}", 6), "corvane-native-host: the stream ended inside a message\n"},
        {"not JSON", Framed("url=x"), "corvane-native-host: message refused: not JSON in UTF-8\n"},
        {"no URL", Framed(R"({"tab": 1})"), "corvane-native-host: message refused: no \"url\" text in a JSON object\n"},
        {"URL not text", Framed(R"({"url": ["https://other.example/"]})"),
         "corvane-native-host: message refused: no \"url\" text in a JSON object\n"},
        {"empty URL", Framed(R"({"url": ""})"), "corvane-native-host: message refused: no \"url\" text in a JSON object\n"},
        {"not an object", Framed(R"("https://other.example/")"),
         "corvane-native-host: message refused: no \"url\" text in a JSON object\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad message sits between two good ones. The first shows that earlier answers
        // survive, and the second shows that nothing after the refusal is read.
        const Conversation talk = Talk("office", first + c.bytes + first);
        // A refusal makes Run return 1, while a browser that closes the stream cleanly gets 0.
        EXPECT_EQ(talk.status, 1);
        EXPECT_EQ(talk.errors, c.error);
        EXPECT_EQ(talk.asked.size(), 1u) << "nothing after the refusal is read";
        EXPECT_EQ(talk.answers.size(), 1u);
    }
}

}  // namespace
