// SPDX-License-Identifier: MIT
// One browser window: WebKitGTK through the framework's web view, titled "<engine name> - <page
// title>". Its navigations go to the host, which lets them on or holds them for the agent.
#pragma once

#include <wx/frame.h>

#include <functional>
#include <string>

class wxWebView;
class wxWebViewEvent;

struct WindowEvents {
    // A top-level navigation of window `number` from `current` to `url`: true lets it on.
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
    void OnNavigating(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnOpenMessage(wxWebViewEvent& event);
    void OnTitleChanged(wxWebViewEvent& event);
    void OnClose(wxCloseEvent& event);

    int number_;
    wxString name_;
    const WindowEvents& events_;
    wxWebView* view_;
};
