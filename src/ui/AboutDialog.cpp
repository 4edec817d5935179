// SPDX-License-Identifier: MIT
#include "ui/AboutDialog.h"

#include "base/ProductIdentity.h"
#include "platform/os_version.h"
#include "ui/AgentImages.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The version the build defines, shown as it is after "Version: ".
constexpr char kProgramVersion[] = CORVANE_VERSION;
// Stripped from the front of the OS version string by KernelVersion.
constexpr char kOsVersionPrefix[] = "LINUX-";
// Pixels of space around each item of the dialog.
constexpr int kBorder = 5;

// "6.1" of "LINUX-6.1".
wxString KernelVersion()
{
    wxString version = OsVersionString();
    // When the prefix matches, StartsWith puts the rest into `version`; otherwise `version` is
    // left as it was, so a string without the prefix is shown whole.
    version.StartsWith(kOsVersionPrefix, &version);
    return version;
}

}  // namespace

wxString AboutVersionText(const wxString& localeName)
{
    wxString text;
    // With no translation, the result reads like "Version: 2.0, Unicode build\nPlatform: Linux
    // (6.1, 64-bit)"; "Unicode" and "Linux" are never translated, and ", 64-bit" appears only when
    // IsOs64Bit is true.
    text << _("Version") << ": " << kProgramVersion << ", " << "Unicode" << _(" build") << _("\nPlatform") << ": "
         << "Linux" << " (" << KernelVersion() << (IsOs64Bit() ? ", 64-bit" : "") << ")";
    // A non-empty name adds, for example, ", locale:fr_FR"; an empty one adds nothing.
    if (!localeName.empty())
        text << ", locale:" << localeName;
    return text;
}

AboutDialog::AboutDialog(const wxString& localeName, const wxString& source)
    : wxDialog(nullptr, wxID_ANY, wxString::Format(_("About %s"), kProductName), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog")
{
    // A local instance is enough: its constructor registers the PNG handler when missing, so
    // decoding works even if AgentImages::Create was never called.
    const AgentImages images;
    SetIcons(images.AppIcons());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(images.Logo()), wxDefaultPosition, wxDefaultSize, 0,
                                  "staticBitmap"),
               0, wxALIGN_CENTER_HORIZONTAL);

    auto* versionBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Version"));
    versionBox->Add(new wxStaticText(versionBox->GetStaticBox(), wxID_ANY, AboutVersionText(localeName),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticText"),
                    0, wxALL | wxEXPAND, kBorder);
    sizer->Add(versionBox, 0, wxALL | wxEXPAND, kBorder);
    sizer->Add(new wxStaticText(this, wxID_ANY, source.empty() ? _("No configuration is loaded.") : source,
                                wxDefaultPosition, wxDefaultSize, 0, "configurationSource"),
               0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Package patches are applied with bsdiff.")), 0,
               wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);

    // The wxID_CANCEL identifier makes both this button and Escape end the modal dialog without a
    // handler of its own.
    sizer->Add(new wxButton(this, wxID_CANCEL, _("Close"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button"),
               0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);

    SetSizerAndFit(sizer);
    // The fitted size becomes the minimum, so the resize border can enlarge the dialog but not cut
    // its texts.
    SetMinSize(GetSize());
    Centre(wxBOTH);
}

void ShowAboutDialog(const wxString& localeName, const wxString& source)
{
    // The dialog lives on the stack and is destroyed when ShowModal returns.
    AboutDialog dialog(localeName, source);
    dialog.ShowModal();
}
