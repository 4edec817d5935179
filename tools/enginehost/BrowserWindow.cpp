// SPDX-License-Identifier: MIT
#include "BrowserWindow.h"

#include "WindowTitle.h"

#include <wx/sizer.h>
#include <wx/webview.h>

namespace {

constexpr char kOpenHandler[] = "corvaneOpen";
// The toolkit's view lets WebKit create a window for window.open, which this WebKit does not
// survive; the page's window.open hands the URL to the host instead, as a link to a new window
// does.
constexpr char kOpenScript[] =
    "window.open = function (url) {"
    "  window.webkit.messageHandlers.corvaneOpen.postMessage("
    "      new URL(url === undefined ? 'about:blank' : String(url), document.baseURI).href);"
    "  return null;"
    "};";

std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

BrowserWindow::BrowserWindow(int number, const std::string& name, const std::string& url, const WindowEvents& events)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(WindowTitle(name, std::string(), url)), wxDefaultPosition,
              wxSize(900, 640)),
      number_(number),
      name_(name),
      events_(events),
      view_(wxWebView::New())
{
    view_->Bind(wxEVT_WEBVIEW_NAVIGATED, &BrowserWindow::OnNavigated, this);
    view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &BrowserWindow::OnNewWindow, this);
    view_->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &BrowserWindow::OnTitleChanged, this);
    view_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &BrowserWindow::OnOpenMessage, this);
    Bind(wxEVT_CLOSE_WINDOW, &BrowserWindow::OnClose, this);
    // Created empty, so that the page's scripts are in place before the first page loads.
    view_->Create(this, wxID_ANY, wxWebViewDefaultURLStr);
    // Before the view loads anything, so that its first URL passes the host as well.
    pages_ = std::make_unique<TopLevelPages>(*view_, [this](const std::string& page) { return Arriving(page); });
    view_->AddScriptMessageHandler(kOpenHandler);
    view_->AddUserScript(kOpenScript);
    view_->LoadURL(wxString::FromUTF8(url));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    SetSizer(sizer);
    Show();
}

void BrowserWindow::Navigate(const std::string& url)
{
    view_->LoadURL(wxString::FromUTF8(url));
}

void BrowserWindow::ShowError(const std::string& message)
{
    view_->SetPage("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + wxString::FromUTF8(EscapeHtml(message)) +
                       "</title></head><body><p id=\"agent-error\">" + wxString::FromUTF8(EscapeHtml(message)) +
                       "</p></body></html>",
                   wxString());
}

bool BrowserWindow::ShowsPage() const
{
    const wxString current = view_->GetCurrentURL();
    return !current.empty() && current != "about:blank";
}

bool BrowserWindow::Arriving(const std::string& url)
{
    return events_.navigating(number_, shown_, url);
}

void BrowserWindow::OnNavigated(wxWebViewEvent& event)
{
    shown_ = event.GetURL().utf8_string();
}

void BrowserWindow::OnNewWindow(wxWebViewEvent& event)
{
    events_.newWindow(number_, event.GetURL().utf8_string());
}

void BrowserWindow::OnOpenMessage(wxWebViewEvent& event)
{
    // The window.open handler is the only one; this toolkit version does not say which one posted.
    events_.newWindow(number_, event.GetString().utf8_string());
}

void BrowserWindow::OnTitleChanged(wxWebViewEvent& event)
{
    SetTitle(wxString::FromUTF8(WindowTitle(name_, event.GetString().utf8_string(), event.GetURL().utf8_string())));
}

void BrowserWindow::OnClose(wxCloseEvent& event)
{
    events_.closed(number_);
    event.Skip();
}
