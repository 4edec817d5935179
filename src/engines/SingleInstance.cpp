// SPDX-License-Identifier: MIT
#include "engines/SingleInstance.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "engines/IpcClient.h"
#include "engines/IpcFields.h"
#include "engines/IpcServer.h"
#include "engines/IpcServiceNames.h"
#include "platform/private_directory.h"
#include "platform/unix_socket.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace {

int64_t NowMs()
{
    return wxGetUTCTimeMillis().GetValue();
}

}  // namespace

SingleInstance::SingleInstance() : clock_(NowMs)
{
    flushTimer_.Bind(wxEVT_TIMER, &SingleInstance::OnTimer, this);
}

SingleInstance::~SingleInstance()
{
    TearDown();
}

void SingleInstance::CreateService(const ServiceLocation& where, UrlRouting& routing)
{
    FrameworkErrorScope quiet;
    where_ = where;
    const wxString name = AgentInstanceName(where.login);
    // The lock needs its directory, which a first start has not made yet.
    if (!wxFileName::DirExists(where.lockDirectory))
        wxFileName::Mkdir(where.lockDirectory, 0755, wxPATH_MKDIR_FULL);
    checker_ = std::make_unique<wxSingleInstanceChecker>();
    if (!checker_->Create(name, where.lockDirectory))
        Note(wxString::Format("cannot take the single-instance lock %s/%s", where.lockDirectory, name));
    serviceName_ = where.runtimeDirectory + "/" + name + kSocketSuffix;
    runtimeDirectoryPrivate_ = PrepareRuntimeDirectory();
    if (AnotherInstanceRunning())
        return;
    StartServer(routing);
}

bool SingleInstance::PrepareRuntimeDirectory()
{
    wxString problem;
    if (PreparePrivateDirectory(where_.runtimeDirectory, problem))
        return true;
    Note("IPC socket directory refused: " + problem);
    return false;
}

void SingleInstance::StartServer(UrlRouting& routing)
{
    auto server = std::make_unique<IpcServer>(routing);
    Note(wxString::Format("IPC Server: %p %s", static_cast<void*>(this), serviceName_));
    if (!runtimeDirectoryPrivate_ || !RemoveStaleSocket() || !server->Create(serviceName_) ||
        !RestrictSocketToOwner(serviceName_)) {
        Note("Daemon Failed to create an IPC service.");
        return;
    }
    server_ = std::move(server);
    Note("Ipc Daemon running");
}

// The lock says no agent runs; a socket somebody still answers on belongs to another program
// all the same, and is never taken over.
bool SingleInstance::RemoveStaleSocket()
{
    if (!FitsSocketAddress(serviceName_)) {
        Note("IPC socket path too long: " + serviceName_);
        return false;
    }
    if (!wxFileName::Exists(serviceName_))
        return true;
    if (SomeoneListensOn(serviceName_)) {
        Note("IPC socket in use by another program: " + serviceName_);
        return false;
    }
    Note("IPC replacing the stale socket " + serviceName_);
    return wxRemoveFile(serviceName_);
}

bool SingleInstance::AnotherInstanceRunning() const
{
    FrameworkErrorScope quiet;
    return checker_ && checker_->IsAnotherRunning();
}

bool SingleInstance::Execute(const wxString& topic, const wxString& data, const wxString& service)
{
    PendingIpcCommand command{0, topic, data, service.empty() ? serviceName_ : service};
    if (busy_.TryWait() != wxSEMA_NO_ERROR) {
        LogPrintfWide("IPC Execute %s: delayed", topic);
        command.deadline = clock_() + kPendingLifetimeMs;
        Queue(std::move(command));
        return true;
    }
    const bool answer = ExecuteNow(command);
    busy_.Post();
    return answer;
}

bool SingleInstance::ExecuteNow(const PendingIpcCommand& command)
{
    if (!runtimeDirectoryPrivate_) {
        // Another user could have put a socket there; nothing is sent into it.
        LogPrintfWide("IPC Connection: %s", command.service);
        LogPrintf("IPC Connection failed\n");
        return false;
    }
    return SendIpcRequest(command.service, command.topic, command.data);
}

void SingleInstance::Queue(PendingIpcCommand command)
{
    pending_.push_back(std::move(command));
    if (!flushTimer_.IsRunning())
        flushTimer_.StartOnce(kFlushDelayMs);
}

void SingleInstance::OnTimer(wxTimerEvent&)
{
    FlushPending();
}

void SingleInstance::FlushPending()
{
    const int64_t now = clock_();
    const size_t count = pending_.size();
    LogPrintf("KwsingleChecker::FlushPending(%d)", static_cast<int>(count));
    for (size_t i = 0; i < count && !pending_.empty(); ++i) {
        PendingIpcCommand command = std::move(pending_.front());
        pending_.pop_front();
        if (busy_.TryWait() != wxSEMA_NO_ERROR) {
            if (command.deadline >= now)
                Queue(std::move(command));
            continue;
        }
        (void)ExecuteNow(command);
        busy_.Post();
    }
}

bool SingleInstance::ForwardCommandLine(const wxString& session, const wxString& url, const wxString& browserHook)
{
    if (!session.empty())
        return Execute("OpenSession", session + " " + url);
    if (browserHook.empty())
        return Execute("OpenUrl", url);
    wxString engineId;
    wxGetEnv("TN_ENGINE_ID", &engineId);
    return Execute("BrowserHook", JoinFields({browserHook, engineId, url}));
}

wxString SingleInstance::ProgramService(const wxString& key) const
{
    return where_.runtimeDirectory + "/" + ProgramServiceName(where_.login, key);
}

void SingleInstance::Note(const wxString& text)
{
    if (IsLoggingEnabled())
        LogLine(text);
    else
        deferredLines_.push_back(text);
}

void SingleInstance::LogDeferredLines()
{
    for (const wxString& text : deferredLines_)
        LogLine(text);
    deferredLines_.clear();
}

void SingleInstance::TearDown()
{
    serviceName_.clear();
    flushTimer_.Stop();
    server_.reset();
    checker_.reset();
}
