// SPDX-License-Identifier: MIT
#include "HostWindows.h"

HostWindows::HostWindows(WindowEvents events) : events_(std::move(events))
{
    // The original callback is copied out before it is replaced, so the wrapper can drop the
    // window from windows_ and then pass the close on.
    const auto closed = events_.closed;
    events_.closed = [this, closed](int number) {
        windows_.erase(number);
        closed(number);
    };
}

void HostWindows::Open(int number, const std::string& name, const std::string& url)
{
    // Every window keeps a reference to events_, so this object must outlive its windows.
    windows_[number] = new BrowserWindow(number, name, url, events_);
}

BrowserWindow* HostWindows::Find(int number) const
{
    const auto found = windows_.find(number);
    return found != windows_.end() ? found->second : nullptr;
}

void HostWindows::Navigate(int number, const std::string& url)
{
    // A number without a window, such as one already closed, is ignored.
    if (BrowserWindow* window = Find(number))
        window->Navigate(url);
}

void HostWindows::ShowError(int number, const std::string& message)
{
    if (BrowserWindow* window = Find(number))
        window->ShowError(message);
}

void HostWindows::CloseIfBlank(int number)
{
    BrowserWindow* window = Find(number);
    // Close leads to OnClose and the wrapped callback, which erases the window from windows_.
    if (window != nullptr && !window->ShowsPage())
        window->Close();
}
