// SPDX-License-Identifier: MIT
#include "HostWindows.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

void OpenBrowserWindow(const std::string& engine, const std::string& url)
{
    const wxString title = wxString::FromUTF8(engine) + " - " + wxString::FromUTF8(url);
    auto* frame = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 640));
    wxWebView* view = wxWebView::New(frame, wxID_ANY, wxString::FromUTF8(url));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
}
