// SPDX-License-Identifier: MIT
// The agent's IPC daemon on its real socket: every command it accepts, with each payload form,
// reaches URL routing as the right request, and the answer travels back to the sender.
#include "EngineFixture.h"

#include "engines/IncomingCommands.h"
#include "support/TestApp.h"

#include <wx/filename.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

OpenUrlRequest Request(const char* url, const char* id = "", const char* requester = "")
{
    OpenUrlRequest request;
    request.url = url;
    request.configurationId = id;
    request.requester = requester;
    return request;
}

OpenUrlRequest Strict(OpenUrlRequest request)
{
    request.strictConfiguration = true;
    return request;
}

std::string Describe(const OpenUrlRequest& r)
{
    return "url='" + r.url.utf8_string() + "' id='" + r.configurationId.utf8_string() + "' requester='" +
           r.requester.utf8_string() + "' flags=" + std::to_string(r.packagesFetched) +
           std::to_string(r.noExternalBrowser) + std::to_string(r.displayError) +
           std::to_string(r.strictConfiguration) + std::to_string(r.noFrameMerging);
}

// The framework's request as bytes: code, then length-prefixed texts (little-endian 32 bits).
std::string Text(const std::string& bytes)
{
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    std::string out(reinterpret_cast<const char*>(&length), 4);
    return out + bytes;
}

// Another program that writes the request byte for byte, from a thread of its own so that a
// payload larger than the socket's buffer cannot block this one.
class RawSender {
public:
    RawSender(const std::string& path, const std::string& topic, const std::string& item)
        : thread_([=, this] { answer_ = Send(path, topic, item); done_ = true; })
    {
    }
    ~RawSender() { thread_.join(); }
    bool Done() const { return done_; }
    // The reply message: "\x08" + length + "1\0" for yes.
    const std::string& Answer() const { return answer_; }

private:
    static std::string Send(const std::string& path, const std::string& topic, const std::string& item)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return "no connection";
        const std::string opening = "\x0A" + Text(topic);
        const std::string request = "\x02" + Text(item) + "\x01";
        char reply[64];
        std::string answer;
        if (write(fd, opening.data(), opening.size()) == static_cast<ssize_t>(opening.size()) &&
            read(fd, reply, 1) == 1 && WriteAll(fd, request)) {
            for (ssize_t n; answer.size() < 7 && (n = read(fd, reply, sizeof reply)) > 0;)
                answer.append(reply, static_cast<size_t>(n));
        }
        close(fd);
        return answer;
    }
    static bool WriteAll(int fd, const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::string answer_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class IpcDaemon : public EngineFixture {
protected:
    std::string RawAnswer(const std::string& topic, const std::string& item)
    {
        RawSender sender(ipc->ServiceName().utf8_string(), topic, item);
        EXPECT_TRUE(RunEventLoopUntil([&] { return sender.Done(); }, 120));
        return sender.Answer();
    }

    void SetUp() override
    {
        EngineFixture::SetUp();
        StartService();
        ASSERT_TRUE(ipc->HasServer()) << log.Text();
    }
};

TEST_F(IpcDaemon, ListensOnAPrivateSocket)
{
    EXPECT_EQ(ipc->ServiceName().utf8_string(), RuntimeDir() + "/." + "Corvane-" + wxGetUserId().utf8_string() + ".sock");
    struct stat info {};
    ASSERT_EQ(stat(RuntimeDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(ipc->ServiceName().utf8_string().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(log.Contains("Ipc Daemon running")) << log.Text();
}

TEST_F(IpcDaemon, EveryCommandAndPayloadForm)
{
    OpenUrlRequest hook = Request("http://x.example/", "office");
    hook.noFrameMerging = true;
    OpenUrlRequest ex = Request("http://u.example/", "legacy", "req-7");
    ex.displayError = true;
    const struct {
        const char* topic;
        std::string payload;
        bool openSessions;
        bool routingAnswer;
        bool answer;
        std::vector<OpenUrlRequest> requests;
        int browserOpens;
        int acks;
    } cases[] = {
        {"OpenUrl", "http://a.example/p?q=1", false, true, true, {Strict(Request("http://a.example/p?q=1"))}, 0, 0},
        {"OpenUrl", "http://refused.example/", false, false, false, {Strict(Request("http://refused.example/"))}, 0, 0},
        // No engine program runs: the browser comes up; otherwise the start page opens.
        {"OpenUrl", "", false, true, true, {}, 1, 0},
        {"OpenUrl", "", true, true, true, {Strict(Request(""))}, 0, 0},
        {"BrowserHook", "iexplore-noframemerging\x1Eoffice\x1Ehttp://x.example/", false, true, true, {hook}, 0, 0},
        {"BrowserHook", "iexplore\x1E\x1Ehttp://x.example/", false, true, true, {Request("http://x.example/")}, 0, 0},
        {"BrowserHook", "iexplore", false, true, true, {Request("")}, 0, 0},
        {"OpenSession", "office https://mail.example.com/ inbox", false, true, true,
         {Strict(Request("https://mail.example.com/ inbox", "office"))}, 0, 0},
        {"OpenSession", "office ", false, true, true, {Strict(Request("", "office"))}, 0, 0},
        {"OpenSession", "office", false, true, true, {Strict(Request("", "office"))}, 0, 0},
        {"OpenUrlEx", "http://u.example/\x1Elegacy\x1Ereq-7\x1E" "DisplayError\x1E" "0", false, true, true, {ex}, 0, 0},
        // Missing error mode and strict fields: no error display, strict.
        {"OpenUrlEx", "http://u.example/\x1Elegacy\x1Ereq-7", false, true, true,
         {Strict(Request("http://u.example/", "legacy", "req-7"))}, 0, 0},
        {"OpenUrlEx", "http://u.example/\x1E\x1E\x1E" "displayerror\x1E", false, true, true,
         {Strict(Request("http://u.example/"))}, 0, 0},
        {"OpenBrowserACK", "anything", false, false, true, {}, 0, 1},
        {"openurl", "http://a.example/", false, true, false, {}, 0, 0},
        {"Ping", "", false, true, false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + "(" + c.payload.substr(0, 80) + ")");
        routing = RecordingRouting();
        routing.openSessions = c.openSessions;
        routing.answer = c.routingAnswer;
        EXPECT_EQ(SendToAgent(c.topic, c.payload), c.answer);
        ASSERT_EQ(routing.requests.size(), c.requests.size());
        for (size_t i = 0; i < c.requests.size(); ++i)
            EXPECT_EQ(Describe(routing.requests[i]), Describe(c.requests[i]));
        EXPECT_EQ(routing.browserOpens, c.browserOpens);
        EXPECT_EQ(routing.acks, c.acks);
    }
    EXPECT_TRUE(log.Contains("IPC OpenSession(office https://mail.example.com/ inbox)")) << log.Text();
    EXPECT_TRUE(log.Contains("BrowserHook mode='iexplore-noframemerging' session='office' url='http://x.example/'"));
}

TEST_F(IpcDaemon, OversizedPayloadIsRefused)
{
    const std::string yes("\x08\x02\0\0\0" "1\0", 7);
    const std::string no("\x08\x02\0\0\0" "0\0", 7);
    EXPECT_EQ(RawAnswer("OpenUrl", "http://a.example/" + std::string(kMaxPayloadBytes - 17, 'a')), yes);
    EXPECT_EQ(RawAnswer("OpenUrl", "http://a.example/" + std::string(kMaxPayloadBytes - 16, 'a')), no);
    EXPECT_EQ(routing.requests.size(), 1u);
    EXPECT_TRUE(log.Contains("IPC command refused: payload of 1048577 bytes, at most 1048576 are accepted"))
        << log.Text().substr(0, 2000);
}

// The framework decodes the texts of a request before the agent sees them; the dispatcher is
// reached with bytes only directly.
TEST_F(IpcDaemon, PayloadThatIsNotTextIsRefused)
{
    EXPECT_FALSE(DispatchIncomingCommand("OpenUrl", "http://\xff\xfe/", routing));
    EXPECT_FALSE(DispatchIncomingCommand("Open\xc0\xafUrl", "http://a/", routing));
    EXPECT_TRUE(routing.requests.empty());
    EXPECT_TRUE(log.Contains("IPC command refused: not UTF-8 text"));
}

TEST_F(IpcDaemon, UrlPasswordsStayOutOfTheLog)
{
    EXPECT_TRUE(SendToAgent("OpenUrl", "https://jo:s3cr3t-pw@intranet.example/x")) << log.Text();
    EXPECT_EQ(routing.requests.at(0).url, "https://jo:s3cr3t-pw@intranet.example/x");
    EXPECT_TRUE(log.Contains("IPC OpenUrl(https://jo:******@intranet.example/x)")) << log.Text();
    EXPECT_EQ(log.Text().find("s3cr3t"), std::string::npos);
}

TEST_F(IpcDaemon, NoProgramListeningAnswersNo)
{
    EXPECT_FALSE(Send(RuntimeDir() + "/Tarnel-nobody-default", "Ping", ""));
    EXPECT_TRUE(log.Contains("IPC Connection failed")) << log.Text();
}

}  // namespace
