// SPDX-License-Identifier: MIT
#include "task/TaskEvents.h"

#include <type_traits>

wxDEFINE_EVENT(EVT_TASK_NOTIFICATION, TaskEvent);

namespace {

// The six notification types counted as carrying text. Any other alternative of the variant counts
// as without text.
template <typename Note>
constexpr bool kWithText = std::is_same_v<Note, TaskNote::Failure> || std::is_same_v<Note, TaskNote::ProxyCredentials> ||
                           std::is_same_v<Note, TaskNote::OpenUrl> || std::is_same_v<Note, TaskNote::Detail> ||
                           std::is_same_v<Note, TaskNote::OpenFailed> || std::is_same_v<Note, TaskNote::OpenCancelled>;

}  // namespace

bool CarriesText(const TaskNotification& notification)
{
    // Decided from the type of whichever alternative the variant holds.
    return std::visit([](const auto& note) { return kWithText<std::decay_t<decltype(note)>>; }, notification);
}

int NumberOf(const TaskNotification& notification)
{
    return std::visit(
        [](const auto& note) -> int {
            using Note = std::decay_t<decltype(note)>;
            // StepCount gives its count, Step its enum value and Progress its percent. Every other
            // type without text, such as CloseSplash or RunEnd, gives 0.
            if constexpr (std::is_same_v<Note, TaskNote::StepCount>)
                return note.count;
            else if constexpr (std::is_same_v<Note, TaskNote::Step>)
                return static_cast<int>(note.step);
            else if constexpr (std::is_same_v<Note, TaskNote::Progress>)
                return note.percent;
            else
                return 0;
        },
        notification);
}

TaskEventId IdOf(const TaskNotification& notification)
{
    // Each alternative's static kId. Failure gives kTaskErrorMessage, not kTaskErrorKind.
    return std::visit([](const auto& note) { return std::decay_t<decltype(note)>::kId; }, notification);
}

// logArgument is whatever TaskChannel::Post chose: a text number or the NumberOf value.
TaskEvent::TaskEvent(TaskNotification notification, int logArgument)
    : wxEvent(0, EVT_TASK_NOTIFICATION), notification(std::move(notification)), logArgument(logArgument)
{
}
