// SPDX-License-Identifier: MIT
// The splash's drawing surface: paints the background picture with the abort button over it
// and turns a click on the button into the splash's Abort.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class SplashScreen;

class SplashScreenWindow : public wxWindow {
public:
    SplashScreenWindow(SplashScreen* owner, const wxBitmap& background);

    const wxRect& ButtonRect() const { return buttonRect; }
    bool ButtonIsGrey() const { return buttonCurrent == &buttonGrey; }

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void Draw(wxDC& dc) const;

    SplashScreen* owner;
    wxBitmap background;
    wxBitmap buttonNormal;
    wxBitmap buttonGrey;
    const wxBitmap* buttonCurrent;
    wxRect buttonRect;

    wxDECLARE_EVENT_TABLE();
};
