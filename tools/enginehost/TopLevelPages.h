// SPDX-License-Identifier: MIT
// Which pages a web view is about to show as its own document, not in a frame inside it.
// WebKitGTK's navigation decisions do not say whether they are for the top frame or for a
// frame of the page; only the decision on a response does (and a failed load is always the top
// frame's). So a page is judged once its answer has arrived, before anything of it is shown.
#pragma once

#include <functional>
#include <string>

class wxWebView;

class TopLevelPages {
public:
    // `arriving` is asked about each page for the top frame: false keeps it from being shown.
    using Arriving = std::function<bool(const std::string& url)>;

    TopLevelPages(wxWebView& view, Arriving arriving);
    ~TopLevelPages();
    TopLevelPages(const TopLevelPages&) = delete;
    TopLevelPages& operator=(const TopLevelPages&) = delete;

    // From the signal handlers.
    bool Decide(void* decision, int type);
    bool Failed(const char* url, const void* error);

private:
    void* view_;
    Arriving arriving_;
};
