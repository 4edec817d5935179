// SPDX-License-Identifier: MIT
// The smallest desktop program of the agent's kind, the reference of the start-up and idle rows
// of bench-desktop: a notification icon and one dialog with a few fields, nothing else.
//   bench-minimal-tray [--tray-only]
// With --tray-only it shows the icon alone, as the agent sits in the notification area.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>

#include <cstring>

class MinimalTrayApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage image(32, 32);
        image.SetRGB(wxRect(0, 0, 32, 32), 40, 90, 160);
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        trayIcon = new wxTaskBarIcon;
        trayIcon->SetIcon(icon, "Minimal");
        if (argc > 1 && std::strcmp(argv[1].utf8_str().data(), "--tray-only") == 0)
            return true;
        auto* dialog = new wxDialog(nullptr, wxID_ANY, "Minimal connection");
        auto* fields = new wxFlexGridSizer(2, 8, 8);
        for (const char* label : {"Server", "User", "Password"}) {
            fields->Add(new wxStaticText(dialog, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            fields->Add(new wxTextCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxSize(240, -1)));
        }
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(fields, 0, wxALL, 12);
        column->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 12);
        dialog->SetSizerAndFit(column);
        dialog->Show();
        return true;
    }

    int OnExit() override
    {
        delete trayIcon;
        return 0;
    }

private:
    wxTaskBarIcon* trayIcon = nullptr;
};

wxIMPLEMENT_APP(MinimalTrayApp);
