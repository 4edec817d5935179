// SPDX-License-Identifier: MIT
// The events a worker posts to its task, and the kinds of run. The numbers are the events'
// identifiers; the log shows them, so they never change.
#pragma once

enum TaskEventId : int {
    kTaskStepCount = 500,
    kTaskStep = 501,
    kTaskCloseSplash = 502,
    kTaskErrorKind = 504,
    kTaskErrorMessage = 505,
    kTaskProxyCredentials = 506,
    kTaskOpenUrl = 508,
    kTaskOpenBrowser = 509,
    kTaskEnd = 510,
    kTaskProgress = 512,
    kTaskDetail = 513,
    kTaskOpenFailed = 514,
    kTaskOpenCancelled = 515,
};

enum TaskRunMode : int {
    kRunIdle = 0,
    kRunConnect = 1,
    kRunOpen = 5,
    kRunExtractOnly = 6,
};

// Error kinds of a failed connection.
enum TaskErrorKind : int {
    kErrorLocal = 1,
    kErrorConnection = 2,
    kErrorProtocol = 3,
    kErrorAuthentication = 4,
};

// Separates the fields of a text argument (URL, session and target of event 508).
constexpr wchar_t kRecordSeparator = 0x1E;

// Progress value that hides the gauge.
constexpr int kHideProgress = -1;
