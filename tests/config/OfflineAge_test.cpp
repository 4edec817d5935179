// SPDX-License-Identifier: MIT
#include "config/OfflineAge.h"

#include <gtest/gtest.h>

namespace {

// A limit of 0 days allows any age. Otherwise, ages up to and including maxDays are allowed, one
// second over is refused, and a retrieval time in the future is allowed. The refusal names the
// retrieval time in the locale's "%x %X" form and the age in whole days, such as "1 day ago." for
// one day and two hours.
TEST(OfflineAge, RefusesOnlyConfigurationsOlderThanTheLimit)
{
    // A fixed current time keeps the ages and the formatted date independent of the clock.
    const wxDateTime now(14, wxDateTime::Dec, 2026, 9, 0, 0);
    const struct {
        const char* name;
        wxTimeSpan age;
        long maxDays;
        const char* refusal;  // a part of the refusal, or null when allowed
    } cases[] = {
        {"no limit", wxTimeSpan::Days(400), 0, nullptr},
        {"younger", wxTimeSpan::Days(2), 3, nullptr},
        {"exactly the limit", wxTimeSpan::Days(3), 3, nullptr},
        {"one second over", wxTimeSpan::Days(3) + wxTimeSpan::Seconds(1), 3, "3 days ago. Your administrator "
                                                                              "allows offline use of a configuration "
                                                                              "at most 3 days old."},
        {"one day, singular", wxTimeSpan::Days(1) + wxTimeSpan::Hours(2), 1, "1 day ago."},
        {"from the future", -wxTimeSpan::Days(30), 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString refusal = OfflineAgeRefusal(now - c.age, now, c.maxDays);
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        EXPECT_TRUE(refusal.StartsWith("The saved configuration was retrieved on " + (now - c.age).Format("%x %X")))
            << refusal;
        EXPECT_NE(refusal.Find(c.refusal), wxNOT_FOUND) << refusal;
        EXPECT_TRUE(refusal.EndsWith("start Corvane without the offline option.")) << refusal;
    }
    // An invalid retrieval time is refused as unreadable when a limit is set, and allowed when
    // there is none.
    EXPECT_NE(OfflineAgeRefusal(wxDateTime(), now, 3).Find("cannot be read"), wxNOT_FOUND);
    EXPECT_EQ(OfflineAgeRefusal(wxDateTime(), now, 0), "");
}

}  // namespace
