// SPDX-License-Identifier: MIT
// Where the desktop keeps settings files: the per-user and the machine-wide configuration
// directories of the XDG base directory rules.
#pragma once

#include <wx/string.h>

// $XDG_CONFIG_HOME/<vendor>/<product>.conf, by default ~/.config/<vendor>/<product>.conf.
wxString UserConfigFileFor(const wxString& vendor, const wxString& product);
// <first entry of $XDG_CONFIG_DIRS>/<vendor>/<product>.conf, by default under /etc/xdg.
wxString MachineConfigFileFor(const wxString& vendor, const wxString& product);
