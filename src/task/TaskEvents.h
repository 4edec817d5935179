// SPDX-License-Identifier: MIT
// The events a worker posts to its task, and the kinds of run. The numbers are the events'
// identifiers; the log shows them, so they never change.
#pragma once

#include "net/ErrorClass.h"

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

// Error kinds of a failed connection are the connection's error classes; a server that cannot
// be reached is the kind that offers the backup configuration.
using TaskErrorKind = ConnectionErrorClass;
constexpr int kErrorConnection = kErrorServer;

// Separates the fields of a text argument (URL, session and target of event 508).
constexpr wchar_t kRecordSeparator = 0x1E;

// Progress value that hides the gauge.
constexpr int kHideProgress = -1;
