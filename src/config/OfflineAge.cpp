// SPDX-License-Identifier: MIT
#include "config/OfflineAge.h"

#include "base/ProductIdentity.h"

#include <wx/intl.h>

long AgeInDays(const wxDateTime& retrieved, const wxDateTime& now)
{
    // Subtracting gives a span whose GetDays counts whole days only, so an age of 47 hours gives
    // 1, and a retrieval date later than now gives 0 rather than a negative count.
    const wxTimeSpan age = now - retrieved;
    return age.IsNegative() ? 0 : age.GetDays();
}

wxString OfflineAgeRefusal(const wxDateTime& retrieved, const wxDateTime& now, long maxDays)
{
    // A limit of 0 or below never refuses, and the date is not even looked at.
    if (maxDays <= 0)
        return wxString();
    const wxString connect =
        wxString::Format(_("Connect to the server to get the current configuration: start %s without the offline "
                           "option."),
                         kProductName);
    // An unreadable date is refused for every positive limit, and the limit is named in the
    // message.
    if (!retrieved.IsValid())
        return wxString::Format(_("The date of the saved configuration cannot be read, and it may be used offline "
                                  "for %ld days only."),
                                maxDays) +
               "\n\n" + connect;
    // The span is compared exactly rather than in whole days: with a limit of 3, an age of 3 days
    // and 1 second is refused, while the message below then reports 3 days, since GetDays
    // truncates.
    if (now - retrieved <= wxTimeSpan::Days(maxDays))
        return wxString();
    const long days = AgeInDays(retrieved, now);
    return wxString::Format(wxPLURAL("The saved configuration was retrieved on %s, %ld day ago.",
                                     "The saved configuration was retrieved on %s, %ld days ago.", days),
                            retrieved.Format("%x %X"), days) +
           " " +
           wxString::Format(wxPLURAL("Your administrator allows offline use of a configuration at most %ld day old.",
                                     "Your administrator allows offline use of a configuration at most %ld days old.",
                                     maxDays),
                            maxDays) +
           "\n\n" + connect;
}
