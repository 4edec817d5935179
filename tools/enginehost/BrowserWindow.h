// SPDX-License-Identifier: MIT
// One browser window: WebKitGTK through the framework's web view, titled "<engine name> - <page
// title>". The pages it is about to show as its own document go to the host, which lets them
// on or holds them for the agent; a frame inside a page loads as the page says.
#pragma once

#include "TopLevelPages.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>

class wxWebView;
class wxWebViewEvent;

struct WindowEvents {
    // A page of window `number` about to replace `current` (empty before the first) with `url`,
    // as the window's document: true lets it on.
    std::function<bool(int number, const std::string& current, const std::string& url)> navigating;
    // A page of window `number` wants `url` in a new window.
    std::function<void(int number, const std::string& url)> newWindow;
    std::function<void(int number)> closed;
};

class BrowserWindow : public wxFrame {
public:
    BrowserWindow(int number, const std::string& name, const std::string& url, const WindowEvents& events);

    void Navigate(const std::string& url);
    // The message as the page, in place of what the window showed.
    void ShowError(const std::string& message);
    // Shows a page, or only the empty document a window starts with.
    bool ShowsPage() const;

private:
    bool Arriving(const std::string& url);
    void OnNavigated(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnOpenMessage(wxWebViewEvent& event);
    void OnTitleChanged(wxWebViewEvent& event);
    void OnClose(wxCloseEvent& event);

    int number_;
    std::string name_;
    const WindowEvents& events_;
    wxWebView* view_;
    std::unique_ptr<TopLevelPages> pages_;
    std::string shown_;  // the URL of the document the window shows
};
