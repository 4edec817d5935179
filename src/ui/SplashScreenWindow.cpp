// SPDX-License-Identifier: MIT
#include "ui/SplashScreenWindow.h"

#include "ui/AgentImages.h"
#include "ui/SplashScreen.h"

#include <wx/dcclient.h>
#include <wx/intl.h>

namespace {

constexpr int kButtonSide = 24;
// The button sits this far from the right and bottom edges of the background.
constexpr int kButtonRightInset = 25;
constexpr int kButtonBottomInset = 29;
constexpr int kStatusLeft = 5;
constexpr int kStatusBottomOffset = 25;
// Space left between the end of the status line and the abort button.
constexpr int kStatusButtonGap = 8;
// Light on the picture's dark lower part.
const wxColour kStatusColour(255, 255, 255);
// The tagline under the product's name in the picture: centred on this line, in the picture's
// pale blue, as large as fits between the side margins.
constexpr int kTaglineCentreY = 120;
constexpr int kTaglinePixelHeight = 15;
constexpr int kTaglineSmallestPixelHeight = 8;
constexpr int kTaglineSideMargin = 10;
const wxColour kTaglineColour(168, 218, 220);

}  // namespace

wxBEGIN_EVENT_TABLE(SplashScreenWindow, wxWindow)
    EVT_ERASE_BACKGROUND(SplashScreenWindow::OnEraseBackground)
    EVT_PAINT(SplashScreenWindow::OnPaint)
    EVT_LEFT_DOWN(SplashScreenWindow::OnLeftDown)
    EVT_MOTION(SplashScreenWindow::OnMotion)
wxEND_EVENT_TABLE()

SplashScreenWindow::SplashScreenWindow(SplashScreen* splash, const wxBitmap& image)
    : wxWindow(splash, wxID_ANY, wxPoint(0, 0), image.GetSize(), wxBORDER_NONE, "panel"),
      owner(splash),
      background(image),
      buttonCurrent(&buttonNormal),
      buttonRect(image.GetWidth() - kButtonRightInset, image.GetHeight() - kButtonBottomInset, kButtonSide,
                 kButtonSide),
      statusPosition(kStatusLeft, image.GetHeight() - kStatusBottomOffset)
{
    const AgentImages images;
    const wxImage button = images.AbortButton().Scale(kButtonSide, kButtonSide, wxIMAGE_QUALITY_HIGH);
    buttonNormal = wxBitmap(button);
    buttonGrey = wxBitmap(button.ConvertToGreyscale(0.299, 0.587, 0.114));
    tagline = _("browser engines, configured for you");
}

void SplashScreenWindow::DrawTagline(wxDC& dc) const
{
    wxFont font = GetFont();
    const int room = background.GetWidth() - 2 * kTaglineSideMargin;
    wxSize extent;
    for (int height = kTaglinePixelHeight; height >= kTaglineSmallestPixelHeight; --height) {
        font.SetPixelSize(wxSize(0, height));
        dc.SetFont(font);
        extent = dc.GetTextExtent(tagline);
        if (extent.GetWidth() <= room)
            break;
    }
    dc.SetTextForeground(kTaglineColour);
    dc.DrawText(tagline, (background.GetWidth() - extent.GetWidth()) / 2, kTaglineCentreY - extent.GetHeight() / 2);
}

void SplashScreenWindow::Draw(wxDC& dc) const
{
    dc.DrawBitmap(background, 0, 0, true);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawTagline(dc);
    dc.SetFont(GetFont());
    dc.SetTextForeground(kStatusColour);
    dc.DrawText(statusText, statusPosition);
    dc.DrawBitmap(*buttonCurrent, buttonRect.GetPosition(), true);
}

void SplashScreenWindow::SetStatusText(const wxString& text)
{
    if (text == statusText)
        return;
    statusText = text;
    // The strip of the line, up to the button, is painted again from the picture.
    const int height = GetCharHeight() + 2;
    RefreshRect(wxRect(0, statusPosition.y - 1, buttonRect.GetLeft(), height), true);
}

int SplashScreenWindow::TextWidth(const wxString& text) const
{
    return GetTextExtent(text).GetWidth();
}

int SplashScreenWindow::StatusRoom() const
{
    return buttonRect.GetLeft() - kStatusButtonGap - statusPosition.x;
}

void SplashScreenWindow::SetButtonTip(const wxString& tip)
{
    buttonTip = tip;
    if (GetToolTip() != nullptr)
        SetToolTip(tip);
}

void SplashScreenWindow::OnEraseBackground(wxEraseEvent& event)
{
    if (wxDC* dc = event.GetDC()) {
        Draw(*dc);
    } else {
        wxClientDC client(this);
        Draw(client);
    }
}

// Some window systems paint without erasing first; the picture is drawn either way.
void SplashScreenWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void SplashScreenWindow::OnLeftDown(wxMouseEvent& event)
{
    if (!buttonRect.Contains(event.GetPosition()))
        return;
    owner->Abort();
    buttonCurrent = &buttonGrey;
    Refresh(true);
}

// The button is drawn on the picture, not a window of its own: the tooltip belongs to the
// whole surface and is offered only while the pointer is over the button.
void SplashScreenWindow::OnMotion(wxMouseEvent& event)
{
    const bool overButton = buttonRect.Contains(event.GetPosition());
    if (overButton && GetToolTip() == nullptr)
        SetToolTip(buttonTip);
    else if (!overButton && GetToolTip() != nullptr)
        UnsetToolTip();
    event.Skip();
}
