// SPDX-License-Identifier: MIT
// The splash's drawing surface: paints the background picture with the status line and the
// abort button over it, and turns a click on the button into the splash's Abort.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class SplashScreen;

class SplashScreenWindow : public wxWindow {
public:
    SplashScreenWindow(SplashScreen* splash, const wxBitmap& image);

    const wxRect& ButtonRect() const { return buttonRect; }
    bool ButtonIsGrey() const { return buttonCurrent == &buttonGrey; }

    // The status line, drawn straight onto the picture at `position`.
    void SetStatusText(const wxString& text);
    const wxString& StatusText() const { return statusText; }
    const wxString& Tagline() const { return tagline; }
    wxPoint StatusTextPosition() const { return statusPosition; }
    // How wide `text` is drawn in the status line's font.
    int TextWidth(const wxString& text) const;
    // The width the status line may take without reaching the abort button.
    int StatusRoom() const;
    // What the abort button does, shown as its tooltip while the pointer is over it.
    void SetButtonTip(const wxString& tip);
    const wxString& ButtonTip() const { return buttonTip; }

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void Draw(wxDC& dc) const;
    void DrawTagline(wxDC& dc) const;

    SplashScreen* owner;
    wxBitmap background;
    wxBitmap buttonNormal;
    wxBitmap buttonGrey;
    const wxBitmap* buttonCurrent;
    wxRect buttonRect;
    wxString statusText;
    wxString tagline;  // in the user's language, drawn under the product's name
    wxPoint statusPosition;
    wxString buttonTip;

    wxDECLARE_EVENT_TABLE();
};
