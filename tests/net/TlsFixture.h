// SPDX-License-Identifier: MIT
// The surroundings of a TLS connection in the tests: accepted fingerprints in memory, no proxy,
// a system trust store that holds only what a test puts in it,
// a task that records what it is told, and a modal hook that fails the test on any dialog it
// did not expect.
#pragma once

#include "NetTestSupport.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/testing.h>

#include <map>
#include <optional>
#include <string>

// Turns the hook's complaints into test failures; an unexpected dialog is cancelled. (The
// task tests' hook cannot be shared: their headers and the channel's name the error classes
// twice.)
class FailingModalHook : public wxTestingModalHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

class TlsFixture : public testing::Test {
protected:
    TlsFixture();
    ~TlsFixture() override;

    void StoreFingerprints(const std::string& server, const std::string& text);
    // `fingerprint` is already accepted for `server`.
    void TrustServer(const std::string& server, const std::string& fingerprint);
    std::string StoredFingerprints(const std::string& server);
    // Makes the test's authority the only one the system store knows.
    void TrustOnly(const std::string& rootPem);

    TempDir dir;
    RecordingTask task;
    FailingModalHook hook;

private:
    ScopedEnvironment env;
};

// The first recorded error as "class message", or "none".
std::string FirstError(const RecordingTask& task);
