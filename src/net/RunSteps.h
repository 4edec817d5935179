// SPDX-License-Identifier: MIT
// The steps a run shows on its progress splash. The numbers travel to the task in its events
// and appear in the log ("CKwTask: event 501/<step>"), so they never change; the task's step
// table gives each its text.
#pragma once

// RunStep::kDone and the like: plain numbers, in a scope of their own.
struct RunStep {
    enum : int {
        kResolvingProxy = 0,
        kConnectingToProxy = 1,
        kConnectingThroughProxy = 2,
        kResolvingServer = 3,
        kConnectingServer = 4,
        kEstablishingSsl = 5,
        kAuthenticating = 6,
        kNegotiating = 7,
        kRetrievingSessions = 8,
        kRetrievingConfiguration = 9,
        kRetrievingIcons = 10,
        kRetrievingZoneAccess = 11,
        kOpeningSession = 12,
        kRetrievingSessionName = 13,
        kConnectingToSession = 14,
        kRetrievingPackages = 15,
        kExtracting = 16,
        kAnalyzingConfiguration = 17,
        kDone = 18,
    };
};
