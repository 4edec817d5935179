// SPDX-License-Identifier: MIT
#include "platform/child_watch.h"

#include "platform/child_process.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/module.h>
#include <wx/timer.h>

#include <cerrno>
#include <vector>

namespace {

// How often a child is asked whether it has ended where the kernel gives no process descriptor.
constexpr int kPollMilliseconds = 200;

int OpenProcessDescriptor(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

class PollTimer : public wxTimer {
public:
    explicit PollTimer(std::function<void()> onTick) : tick(std::move(onTick)) {}
    void Notify() override { tick(); }

private:
    std::function<void()> tick;
};

}  // namespace

// One child until it is reaped: its process descriptor in the event loop, which becomes readable
// when the child ends, or a timer asking the kernel where there is no descriptor.
class ChildReaping final : public wxEventLoopSourceHandler {
public:
    ChildReaping(pid_t child, ChildWatch::EndHandler handler) : pid(child), onEnd(std::move(handler))
    {
        descriptor = OpenProcessDescriptor(pid);
        if (descriptor >= 0) {
            source = wxEventLoopBase::AddSourceForFD(descriptor, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
            if (source != nullptr)
                return;
            close(descriptor);
            descriptor = -1;
        }
        poller = std::make_unique<PollTimer>([this] { Collect(); });
        poller->Start(kPollMilliseconds);
    }
    ~ChildReaping() override { StopWatching(); }
    ChildReaping(const ChildReaping&) = delete;
    ChildReaping& operator=(const ChildReaping&) = delete;

    void OnReadWaiting() override { Collect(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { Collect(); }

    pid_t Pid() const { return pid; }
    bool HasEnded() const { return ended; }
    void ReportEndTo(ChildWatch::EndHandler handler) { onEnd = std::move(handler); }

private:
    void Collect()
    {
        int status = 0;
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR))
            return;
        // Reaped here, or already by someone else (ECHILD): either way there is nothing left.
        StopWatching();
        ended = true;
        if (onEnd) {
            const ChildWatch::EndHandler handler = std::move(onEnd);
            onEnd = nullptr;
            handler(pid, reaped == pid ? ExitCodeOf(status) : -1);
        }
    }

    // Leaving the event loop's source from within its own call is allowed; the timer is only
    // stopped, since this may run inside its Notify().
    void StopWatching()
    {
        delete source;
        source = nullptr;
        if (descriptor >= 0)
            close(descriptor);
        descriptor = -1;
        if (poller)
            poller->Stop();
    }

    pid_t pid;
    ChildWatch::EndHandler onEnd;
    int descriptor = -1;
    wxEventLoopSource* source = nullptr;
    std::unique_ptr<PollTimer> poller;
    bool ended = false;
};

namespace {

// Children whose watch went while they still ran. The list is emptied while the toolkit is still
// up, since an event loop source cannot be removed after it has gone.
class ChildReaper : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { Children().clear(); }

    static void Adopt(std::unique_ptr<ChildReaping> child)
    {
        std::erase_if(Children(), [](const auto& adopted) { return adopted->HasEnded(); });
        Children().push_back(std::move(child));
    }

private:
    static std::vector<std::unique_ptr<ChildReaping>>& Children()
    {
        static std::vector<std::unique_ptr<ChildReaping>> children;
        return children;
    }

    wxDECLARE_DYNAMIC_CLASS(ChildReaper);
};

wxIMPLEMENT_DYNAMIC_CLASS(ChildReaper, wxModule);

}  // namespace

ChildWatch::ChildWatch(long pid, EndHandler onEnd)
    : reaping(std::make_unique<ChildReaping>(static_cast<pid_t>(pid), std::move(onEnd)))
{
}

ChildWatch::~ChildWatch()
{
    if (!reaping->HasEnded())
        ChildReaper::Adopt(std::move(reaping));
}

long ChildWatch::Pid() const
{
    return reaping->Pid();
}

bool ChildWatch::HasEnded() const
{
    return reaping->HasEnded();
}

void ChildWatch::ReportEndTo(EndHandler onEnd)
{
    reaping->ReportEndTo(std::move(onEnd));
}
