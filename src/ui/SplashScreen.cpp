// SPDX-License-Identifier: MIT
#include "ui/SplashScreen.h"

#include "platform/gtk/gauge_colour.h"
#include "ui/AgentImages.h"
#include "ui/SplashScreenWindow.h"

#include <wx/gauge.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

// The label keeps this much room to the right edge of the splash.
constexpr int kLabelMargin = 32;
constexpr int kGaugeLeft = 65;
constexpr int kGaugeBottomOffset = 55;
constexpr int kGaugeWidthShortfall = 152;
constexpr int kGaugeHeight = 16;
constexpr int kGaugeRange = 100;
const wxColour kGaugeColour(46, 244, 47);
constexpr char kEllipsis[] = "...";

}  // namespace

SplashScreen::SplashScreen()
    : wxFrame(nullptr, wxID_ANY, _("Corvane loading..."), wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER, "frame")
{
    const AgentImages images;
    const wxBitmap background(images.SplashBackground());
    const int width = background.GetWidth();
    const int height = background.GetHeight();
    panel = new SplashScreenWindow(this, background);
    SetClientSize(width, height);
    Centre(wxBOTH);

    gauge = new wxGauge(panel, wxID_ANY, kGaugeRange, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                        wxDefaultValidator, "gauge");
    gauge->SetSize(kGaugeLeft, height - kGaugeBottomOffset, width - kGaugeWidthShortfall, kGaugeHeight);
    SetGaugeBarColour(*gauge, kGaugeColour);
    gauge->Hide();
    SetAbortQuits(false);

    SetIcons(images.AppIcons());
    Bind(wxEVT_CLOSE_WINDOW, &SplashScreen::OnClose, this);
    Show();
    panel->Refresh();
}

void SplashScreen::SetMainText(const wxString& text)
{
    mainText = text;
    Display(wxString());
}

void SplashScreen::SetDetail(const wxString& detail)
{
    Display(detail);
}

void SplashScreen::SetProgress(int value, int range)
{
    if (aborted)
        return;
    if (!gauge->IsShown())
        gauge->Show();
    gauge->SetRange(range);
    gauge->SetValue(value);
}

void SplashScreen::HideGauge()
{
    gauge->Hide();
}

void SplashScreen::Abort()
{
    if (aborted)
        return;
    SetMainText(_("Aborting..."));
    Display(wxString());
    aborted = true;
}

wxString SplashScreen::LabelText() const
{
    return panel->StatusText();
}

// The line is cut one character at a time until it fits with the margin to spare; the detail
// is part of the line, so a long detail is cut together with the text.
void SplashScreen::Display(const wxString& detail)
{
    if (aborted)
        return;
    wxString line = mainText;
    if (!detail.empty())
        line << " [" << detail << "]";
    const int room = std::min(GetClientSize().GetWidth() - kLabelMargin, panel->StatusRoom());
    wxString shown = line;
    while (!line.empty() && panel->TextWidth(shown) > room) {
        line.RemoveLast();
        shown = line + kEllipsis;
    }
    panel->SetStatusText(shown);
}

// Back after a prompt: above the windows that came up meanwhile.
void SplashScreen::SetShown(bool shown)
{
    Show(shown);
    if (shown)
        Raise();
}

void SplashScreen::SetAbortQuits(bool quits)
{
    panel->SetButtonTip(quits ? _("Cancel and quit") : _("Cancel"));
}

void SplashScreen::Dismiss()
{
    closeHandler = nullptr;
    Hide();
    Destroy();
}

void SplashScreen::OnClose(wxCloseEvent& event)
{
    // A copy: the handler dismisses the view, which lets go of the stored one.
    const std::function<bool()> handler = closeHandler;
    if (!handler || !handler())
        event.Skip();
}
