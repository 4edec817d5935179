// SPDX-License-Identifier: MIT
#include "support/AgentWindows.h"

#include "support/Process.h"

#include <algorithm>
#include <sstream>

namespace {

// The agent window's own window-system class (AgentWindow::kClassName).
constexpr char kAgentWindowClass[] = "^corvane-agent-window$";
// The toolkit names the frame of its notification popup so (in English, as the tests run).
constexpr char kNotificationPopupName[] = "^Notice$";

// Runs an xdotool search limited to visible windows of `pid`, with `extra` options appended, and
// keeps only output lines made wholly of digits (window ids). Any other text in the output is
// dropped, and no match gives an empty list.
std::vector<std::string> Search(const std::vector<std::string>& extra, pid_t pid)
{
    std::vector<std::string> argv{"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::istringstream lines(RunProgram(argv).output);
    std::vector<std::string> ids;
    for (std::string id; std::getline(lines, id);)
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(id);
    return ids;
}

}  // namespace

// Starts from every visible window of the process and removes, by id, the agent window and the
// notification popups; with "--all", a window must match both the pid and the class or name.
std::vector<std::string> VisibleDialogs(pid_t pid)
{
    std::vector<std::string> windows = Search({}, pid);
    for (const std::string& agentWindow : Search({"--all", "--classname", kAgentWindowClass}, pid))
        std::erase(windows, agentWindow);
    for (const std::string& popup : Search({"--all", "--name", kNotificationPopupName}, pid))
        std::erase(windows, popup);
    return windows;
}

std::vector<std::string> VisibleNotificationPopups(pid_t pid)
{
    return Search({"--all", "--name", kNotificationPopupName}, pid);
}

std::string VisibleAgentWindow(pid_t pid)
{
    const std::vector<std::string> found = Search({"--all", "--classname", kAgentWindowClass}, pid);
    return found.empty() ? std::string() : found.front();
}

// xdotool prints the title followed by a newline, so the comparison adds one; the first dialog
// with an exact match wins.
std::string TitledDialog(pid_t pid, const std::string& title)
{
    for (const std::string& id : VisibleDialogs(pid)) {
        if (RunProgram({"xdotool", "getwindowname", id}).output == title + "\n")
            return id;
    }
    return std::string();
}

// Polls until a dialog with that title shows or the agent has exited; the result is whatever the
// last poll found, so it is empty after a timeout or an exit.
std::string AwaitTitledDialog(BackgroundProcess& agent, const std::string& title, double seconds)
{
    std::string dialog;
    WaitFor(title, seconds, [&] {
        dialog = TitledDialog(agent.Pid(), title);
        return !dialog.empty() || !agent.Running();
    });
    return dialog;
}
