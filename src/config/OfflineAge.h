// SPDX-License-Identifier: MIT
// How old a saved configuration may be for an offline start, as an administrator limits it.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

// Whole days from `retrieved` to `now`; 0 for a date in the future (a clock set back).
long AgeInDays(const wxDateTime& retrieved, const wxDateTime& now);

// Why a configuration retrieved on `retrieved` may not be used offline when at most `maxDays`
// days are allowed (0 or less: no limit); empty text when it may. A date that cannot be read is
// too old for any limit.
wxString OfflineAgeRefusal(const wxDateTime& retrieved, const wxDateTime& now, long maxDays);
