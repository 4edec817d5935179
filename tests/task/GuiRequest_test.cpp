// SPDX-License-Identifier: MIT
// Blocking requests between a worker thread and the thread that runs the event loop. Uses the
// framework's base library only, so that it also runs under ThreadSanitizer without a GUI.
#include "task/BlockingGuiRequest.h"
#include "task/ChallengeAnswerRequest.h"
#include "task/UserPrompts.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A request whose answer is twice its question.
class DoublingRequest : public BlockingGuiRequest {
public:
    DoublingRequest(int asked, int* answer) : question(asked), answerOut(answer) {}
    wxEvent* Clone() const override { return new DoublingRequest(*this); }

protected:
    void Perform() override { *answerOut = question * 2; }

private:
    int question;
    int* answerOut;
};

// Stands in for the task: performs every exec event it receives.
class RequestHandler : public wxEvtHandler {
public:
    RequestHandler() { Bind(EVT_GUI_REQUEST_TYPE, [](GuiRequestEvent& event) { event.Execute(); }); }
};

// Queues to a handler, or keeps the copy for the test to deal with.
class TestPoster : public GuiRequestPoster {
public:
    explicit TestPoster(wxEvtHandler* target) : handler(target) {}
    bool PostGuiRequest(const GuiRequestEvent& event) override
    {
        wxEvent* copy = event.Clone();
        if (handler != nullptr)
            handler->QueueEvent(copy);
        else
            kept.reset(copy);
        posted = true;
        return true;
    }
    wxEvtHandler* handler;
    std::unique_ptr<wxEvent> kept;
    std::atomic<bool> posted{false};
};

// Runs the thread's share of the event loop until `done`.
void PumpUntil(const std::function<bool()>& done)
{
    while (!done()) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::yield();
    }
}

TEST(BlockingRequest, EveryRequestGetsItsOwnAnswer)
{
    constexpr int kRequests = 300;
    RequestHandler handler;
    TestPoster poster(&handler);
    std::atomic<bool> done{false};
    int wrong = 0;
    std::thread worker([&] {
        for (int i = 0; i < kRequests; ++i) {
            int answer = -1;
            DoublingRequest request(i, &answer);
            request.PostAndWait(poster);
            wrong += answer != 2 * i;
        }
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(wrong, 0);
}

TEST(BlockingRequest, CopyPerformedLaterOrNeverReleasesTheWorker)
{
    const struct {
        const char* name;
        bool perform;
        bool deleteCopyBeforeJoin;
        int expected;
    } cases[] = {
        {"performed, copy outlives the worker's instance", true, false, 42},
        {"performed, copy deleted first", true, true, 42},
        {"discarded unperformed", false, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPoster poster(nullptr);
        int answer = -1;
        std::thread worker([&] {
            DoublingRequest request(21, &answer);
            request.PostAndWait(poster);
        });
        PumpUntil([&] { return poster.posted.load(); });
        if (c.perform)
            static_cast<GuiRequestEvent&>(*poster.kept).Execute();
        if (c.deleteCopyBeforeJoin || !c.perform)
            poster.kept.reset();
        worker.join();
        poster.kept.reset();
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(BlockingRequest, HandlerDestroyedWithTheRequestQueuedReleasesTheWorker)
{
    auto handler = std::make_unique<RequestHandler>();
    TestPoster poster(handler.get());
    int answer = -1;
    std::thread worker([&] {
        DoublingRequest request(5, &answer);
        request.PostAndWait(poster);
    });
    while (!poster.posted)
        std::this_thread::yield();  // without handling events: the request stays queued
    handler.reset();
    worker.join();
    EXPECT_EQ(answer, -1);
}

// Answers a challenge with the challenge itself behind "re:".
class EchoPrompts : public UserPrompts {
public:
    bool ReviewCertificate(TlsChannel&) override { return false; }
    wxString AnswerChallenge(const wxString& challenge) override { return "re:" + challenge; }
};

TEST(BlockingRequest, ChallengeAnswerComesFromThePromptOrIsEmpty)
{
    RequestHandler handler;
    EchoPrompts echo;
    const struct {
        UserPrompts* prompts;
        const char* expected;
    } cases[] = {
        {nullptr, ""},
        {&echo, "re:Code?"},
    };
    for (const auto& c : cases) {
        TestPoster poster(&handler);
        wxString answer = "unset";
        std::atomic<bool> done{false};
        std::thread worker([&] {
            ChallengeAnswerRequest request(c.prompts, &answer, wxString("Code?"));
            request.PostAndWait(poster);
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        worker.join();
        EXPECT_EQ(answer, c.expected);
    }
}

}  // namespace
