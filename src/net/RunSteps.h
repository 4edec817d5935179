// SPDX-License-Identifier: MIT
// The steps a run shows on its progress splash. The numbers travel to the task in its events
// and appear in the log ("CKwTask: event 501/<step>"), so they never change; the task's step
// table gives each its text.
#pragma once

enum class RunStep : int {
    ResolvingProxy = 0,
    ConnectingToProxy = 1,
    ConnectingThroughProxy = 2,
    ResolvingServer = 3,
    ConnectingServer = 4,
    EstablishingSsl = 5,
    Authenticating = 6,
    Negotiating = 7,
    RetrievingSessions = 8,
    RetrievingConfiguration = 9,
    RetrievingIcons = 10,
    RetrievingZoneAccess = 11,
    OpeningSession = 12,
    RetrievingSessionName = 13,
    ConnectingToSession = 14,
    RetrievingPackages = 15,
    Extracting = 16,
    AnalyzingConfiguration = 17,
    Done = 18,
};
