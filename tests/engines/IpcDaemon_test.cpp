// SPDX-License-Identifier: MIT
// The agent's IPC daemon on its real socket: every command it accepts, with each payload form,
// reaches URL routing as the right request, and the answer travels back to the sender.
#include "EngineFixture.h"

#include "engines/IncomingCommands.h"
#include "engines/IpcListener.h"
#include "support/TestApp.h"

#include <wx/filename.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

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
           std::to_string(r.strictConfiguration) + std::to_string(r.noFrameMerging) + std::to_string(r.fromEngine);
}

// A request as its bytes, with lengths that may lie.
std::string Frame(const std::string& topic, const std::string& payload, uint32_t topicLength, uint32_t payloadLength)
{
    const auto length = [](uint32_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    };
    return "CVI1" + length(topicLength) + topic + length(payloadLength) + payload;
}

std::string Frame(const std::string& topic, const std::string& payload)
{
    return Frame(topic, payload, static_cast<uint32_t>(topic.size()), static_cast<uint32_t>(payload.size()));
}

int ConnectTo(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Another program that writes `bytes` and reads until the receiver closes, from a thread of its
// own so that a payload larger than the socket's buffer cannot block this one. A refusal shows
// as no answer at all.
std::string RawExchange(const std::string& path, const std::string& bytes)
{
    const int fd = ConnectTo(path);
    if (fd < 0)
        return "no connection";
    std::string answer;
    // The receiver may close after the lengths, before everything is written.
    (void)WriteAll(fd, bytes);
    char reply[64];
    for (ssize_t n; (n = read(fd, reply, sizeof reply)) > 0;)
        answer.append(reply, static_cast<size_t>(n));
    close(fd);
    return answer;
}

// The resident set of this process.
size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The peer has seen the connection end.
bool Closed(int fd)
{
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

class IpcDaemon : public EngineFixture {
protected:
    std::string RawAnswer(const std::string& bytes)
    {
        return FromAnotherThread([&] { return RawExchange(ipc->ServiceName().utf8_string(), bytes); });
    }
    std::string Service() const { return ipc->ServiceName().utf8_string(); }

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
    OpenUrlRequest navigation = Request("http://x.example/", "legacy");
    navigation.fromEngine = true;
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
        // An engine's own navigation: the routing's answer is whether the agent took it.
        {"BrowserHook", "engine-navigation\x1Elegacy\x1Ehttp://x.example/", false, true, true, {navigation}, 0, 0},
        {"BrowserHook", "engine-navigation\x1Elegacy\x1Ehttp://x.example/", false, false, false, {navigation}, 0, 0},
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

// Lengths over their limits and a wrong start are refused as soon as they are read: no answer,
// nothing of the announced size reserved, and the service goes on answering.
TEST_F(IpcDaemon, MalformedRequestsAreDroppedUnanswered)
{
    const std::string url = "http://a.example/";
    EXPECT_EQ(RawAnswer(Frame("OpenUrl", url + std::string(kMaxPayloadBytes - url.size(), 'a'))), "1");
    EXPECT_EQ(RawAnswer(Frame("OpenUrl", url + std::string(kMaxPayloadBytes + 1 - url.size(), 'a'))), "");
    EXPECT_TRUE(log.Contains("IPC request dropped without an answer: payload of 1048577 bytes announced, at most "
                             "1048576 are accepted"));
    // The lengths below announce what the receiver must not reserve; this side sends a few bytes.
    const struct {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"4 GiB payload announced", Frame("OpenUrl", "", 7, 0xFFFFFFFF),
         "payload of 4294967295 bytes announced, at most 1048576 are accepted"},
        {"4 GiB topic announced", Frame("", "", 0xFFFFFFFF, 0).substr(0, 8),
         "topic of 4294967295 bytes announced, at most 64 are accepted"},
        {"topic one byte too long", Frame(std::string(65, 'T'), ""), "topic of 65 bytes announced, at most 64 are accepted"},
        {"wrong magic", "CVI2" + Frame("OpenUrl", url).substr(4), "the request does not start with CVI1"},
        {"another protocol", std::string("\x0A\x07\0\0\0OpenUrl", 12), "the request does not start with CVI1"},
    };
    // Sent from this thread: the few bytes fit the socket's buffer, and threads would add their
    // own memory to what is measured (so would anything allocated here, freed memory being held
    // back by the address sanitizer).
    const size_t residentBefore = ResidentBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = ConnectTo(Service());
        ASSERT_TRUE(WriteAll(fd, c.bytes));
        char byte;
        ASSERT_TRUE(RunEventLoopUntil([&] { return recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) >= 0; }, 120));
        EXPECT_TRUE(Closed(fd)) << "an answer came";
        close(fd);
    }
    EXPECT_LT(ResidentBytes(), residentBefore + 8 * 1024 * 1024);
    // Read after the measure: the log holds the long request of above.
    for (const auto& c : cases)
        EXPECT_TRUE(log.Contains(std::string("IPC request dropped without an answer: ") + c.logged)) << c.what;
    EXPECT_TRUE(SendToAgent("OpenUrl", "http://next.example/"));
    EXPECT_EQ(routing.requests.size(), 2u);
}

// Requests with bytes that are not UTF-8 reach the dispatcher as they are, and it refuses them.
TEST_F(IpcDaemon, PayloadThatIsNotTextIsRefused)
{
    EXPECT_EQ(RawAnswer(Frame("OpenUrl", "http://\xff\xfe/")), "0");
    EXPECT_EQ(RawAnswer(Frame("Open\xc0\xafUrl", "http://a/")), "0");
    EXPECT_TRUE(routing.requests.empty());
    EXPECT_TRUE(log.Contains("IPC command refused: not UTF-8 text"));
}

// Peers that stall hold no one up: a request is served while they wait, the oldest goes when
// too many are open, and the rest are dropped once their time is up.
TEST_F(IpcDaemon, StalledPeersAreDroppedWhileOthersAreServed)
{
    std::vector<int> stalled;
    for (size_t i = 0; i < IpcListener::kMaxConnections; ++i) {
        stalled.push_back(ConnectTo(Service()));
        ASSERT_TRUE(WriteAll(stalled.back(), Frame("OpenUrl", "http://half.example/").substr(0, 14)));
    }
    EXPECT_TRUE(SendToAgent("OpenUrl", "http://served.example/"));
    EXPECT_TRUE(RunEventLoopUntil([&] { return Closed(stalled.front()); }, 120));
    EXPECT_TRUE(log.Contains("IPC request dropped without an answer: too many connections open")) << log.Text();
    EXPECT_TRUE(RunEventLoopUntil([&] { return std::all_of(stalled.begin(), stalled.end(), Closed); }, 120));
    EXPECT_TRUE(log.Contains("IPC request dropped without an answer: the request was not complete in time"));
    for (const int fd : stalled)
        close(fd);
    ASSERT_EQ(routing.requests.size(), 1u);
    EXPECT_TRUE(SendToAgent("OpenUrl", "http://next.example/"));
}

// The sender is gone by the time the answer is written: closed, or killed outright.
TEST_F(IpcDaemon, SenderGoneBeforeTheAnswer)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        routing = RecordingRouting();
        const std::string request = Frame("OpenUrl", "http://gone.example/");
        int fd = -1;
        pid_t child = -1;
        if (killed) {
            child = fork();
            if (child == 0) {
                const int own = ConnectTo(Service());
                (void)WriteAll(own, request);
                pause();
                _exit(0);
            }
            routing.onOpenUrl = [&] {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            };
        } else {
            fd = ConnectTo(Service());
            ASSERT_TRUE(WriteAll(fd, request));
            routing.onOpenUrl = [&] { close(fd); };
        }
        ASSERT_TRUE(RunEventLoopUntil([&] { return !routing.requests.empty(); }, 120));
        routing.onOpenUrl = nullptr;
        EXPECT_TRUE(SendToAgent("OpenUrl", "http://next.example/"));
        EXPECT_EQ(routing.requests.size(), 2u);
    }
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
