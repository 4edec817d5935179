// SPDX-License-Identifier: MIT
// The images compiled into the program. Each is decoded from its PNG bytes when asked for;
// nothing is cached.
#pragma once

#include <wx/iconbndl.h>
#include <wx/image.h>

class AgentImages {
public:
    enum class DialogImage { Server, Authentication, Profiles, Locale, Proxy };  // 32 x 32 each

    AgentImages();

    static AgentImages* Get() { return instance; }

    wxImage SplashBackground() const;  // 400 x 290
    wxImage AbortButton() const;       // 48 x 48
    wxImage Logo() const;              // 400 x 70
    wxImage NotificationIcon() const;  // 16 x 16
    wxImage ForDialog(DialogImage which) const;
    // Window icons of several sizes.
    wxIconBundle AppIcons() const;

    // Decodes one embedded image by name; an invalid image when there is none.
    static wxImage Decode(const char* name);

    static void Create();
    static void Destroy();

private:
    static AgentImages* instance;
};
