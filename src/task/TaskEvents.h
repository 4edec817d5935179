// SPDX-License-Identifier: MIT
// What a worker tells its task, one typed notification each, and the kinds of run. Each
// notification has the identifier the log shows ("CKwTask: event <id>/<argument>"); the
// identifiers never change.
#pragma once

#include "net/ErrorClass.h"
#include "net/RunSteps.h"

#include <wx/event.h>

#include <variant>

enum TaskEventId : int {
    kTaskStepCount = 500,
    kTaskStep = 501,
    kTaskCloseSplash = 502,
    kTaskErrorKind = 504,
    kTaskErrorMessage = 505,
    kTaskProxyCredentials = 506,
    kTaskOpenUrl = 508,
    kTaskOpenBrowser = 509,
    kTaskEnd = 510,
    kTaskProgress = 512,
    kTaskDetail = 513,
    kTaskOpenFailed = 514,
    kTaskOpenCancelled = 515,
};

// The kinds of run.
enum class RunMode : int {
    Idle = 0,
    Connect = 1,
    Open = 5,
    ExtractOnly = 6,
};

// Progress value that hides the gauge.
constexpr int kHideProgress = -1;

// The notifications. A number travels as the event's argument; a notification with text has
// the running number of the texts of its task as argument in the log.
namespace TaskNote {
struct StepCount { static constexpr TaskEventId kId = kTaskStepCount; int count; };
struct Step { static constexpr TaskEventId kId = kTaskStep; RunStep step; };
struct CloseSplash { static constexpr TaskEventId kId = kTaskCloseSplash; };
// A failure is logged as two lines that log readers know: "event 504/<class>", then
// "event 505/<text number>".
struct Failure { static constexpr TaskEventId kId = kTaskErrorMessage; ErrorClass errorClass; wxString text; };
struct ProxyCredentials { static constexpr TaskEventId kId = kTaskProxyCredentials; wxString text; };
struct OpenUrl { static constexpr TaskEventId kId = kTaskOpenUrl; wxString url, session, target; };
struct OpenBrowser { static constexpr TaskEventId kId = kTaskOpenBrowser; };
struct RunEnd { static constexpr TaskEventId kId = kTaskEnd; };
struct Progress { static constexpr TaskEventId kId = kTaskProgress; int percent; };
struct Detail { static constexpr TaskEventId kId = kTaskDetail; wxString text; };
struct OpenFailed { static constexpr TaskEventId kId = kTaskOpenFailed; wxString message, target; };
struct OpenCancelled { static constexpr TaskEventId kId = kTaskOpenCancelled; wxString target; };
}  // namespace TaskNote

using TaskNotification = std::variant<TaskNote::StepCount, TaskNote::Step, TaskNote::CloseSplash, TaskNote::Failure,
                                      TaskNote::ProxyCredentials, TaskNote::OpenUrl,
                                      TaskNote::OpenBrowser, TaskNote::RunEnd, TaskNote::Progress, TaskNote::Detail,
                                      TaskNote::OpenFailed, TaskNote::OpenCancelled>;

// True when the notification carries text (its log argument is then a text number).
bool CarriesText(const TaskNotification& notification);
// The number a notification without text carries (0 for none).
int NumberOf(const TaskNotification& notification);
TaskEventId IdOf(const TaskNotification& notification);

class TaskEvent;
wxDECLARE_EVENT(EVT_TASK_NOTIFICATION, TaskEvent);

// One notification on its way from the worker to the task's event queue. The worker builds
// it (its texts are the worker's own copies) and gives it up to the queue.
class TaskEvent : public wxEvent {
public:
    TaskEvent(TaskNotification notification, int logArgument);

    wxEvent* Clone() const override { return new TaskEvent(*this); }

    const TaskNotification& Notification() const { return notification; }
    TaskEventId Identifier() const { return IdOf(notification); }
    int LogArgument() const { return logArgument; }

private:
    TaskNotification notification;
    int logArgument;
};
