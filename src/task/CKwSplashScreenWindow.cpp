// SPDX-License-Identifier: MIT
#include "task/CKwSplashScreenWindow.h"

#include "app/AgentImages.h"
#include "task/CKwSplashScreen.h"

#include <wx/dcclient.h>

namespace {

// Paints the splash background with the abort button near its lower right corner, and turns a left
// click inside the button into an abort of the owning splash. The button image is scaled to a
// square and kept in two copies, one normal and one greyscale; after a click the grey one is
// drawn.
constexpr int kButtonSide = 24;
// The button sits this far from the right and bottom edges of the background.
constexpr int kButtonRightInset = 25;
// Example: a 400 by 300 background puts the 24-pixel button at (375, 271), so it ends 1 pixel
// inside the right edge and 5 above the bottom.
constexpr int kButtonBottomInset = 29;

}  // namespace

wxBEGIN_EVENT_TABLE(CKwSplashScreenWindow, wxWindow)
    EVT_ERASE_BACKGROUND(CKwSplashScreenWindow::OnEraseBackground)
    EVT_PAINT(CKwSplashScreenWindow::OnPaint)
    EVT_LEFT_DOWN(CKwSplashScreenWindow::OnLeftDown)
wxEND_EVENT_TABLE()

CKwSplashScreenWindow::CKwSplashScreenWindow(CKwSplashScreen* owner, const wxBitmap& background)
    : wxWindow(owner, wxID_ANY, wxPoint(0, 0), background.GetSize(), wxBORDER_NONE, "panel"),
      owner(owner),
      background(background),
      buttonCurrent(&buttonNormal),
      buttonRect(background.GetWidth() - kButtonRightInset, background.GetHeight() - kButtonBottomInset, kButtonSide,
                 kButtonSide)
{
    const AgentImages images;
    const wxImage button = images.AbortButton().Scale(kButtonSide, kButtonSide, wxIMAGE_QUALITY_HIGH);
    buttonNormal = wxBitmap(button);
    // The weights are the usual luma coefficients for red, green and blue.
    buttonGrey = wxBitmap(button.ConvertToGreyscale(0.299, 0.587, 0.114));
}

void CKwSplashScreenWindow::Draw(wxDC& dc) const
{
    dc.DrawBitmap(background, 0, 0, true);
    dc.DrawBitmap(*buttonCurrent, buttonRect.GetPosition(), true);
}

void CKwSplashScreenWindow::OnEraseBackground(wxEraseEvent& event)
{
    // Drawing the whole picture while handling the erase, without skipping the event, keeps the
    // default erase from painting over it.
    if (wxDC* dc = event.GetDC()) {
        Draw(*dc);
    } else {
        wxClientDC client(this);
        Draw(client);
    }
}

// Some window systems paint without erasing first; the picture is drawn either way.
void CKwSplashScreenWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void CKwSplashScreenWindow::OnLeftDown(wxMouseEvent& event)
{
    if (!buttonRect.Contains(event.GetPosition()))
        return;
    owner->Abort();
    // From here on the grey copy is drawn, and Refresh(true) repaints with the background erased
    // so the change shows at once.
    buttonCurrent = &buttonGrey;
    Refresh(true);
}
