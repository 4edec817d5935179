// SPDX-License-Identifier: MIT
// Options read from the command line and the link query, with the install directory fixed so
// that path options resolve the same everywhere, and the log they write captured.
#pragma once

#include "settings/AgentOptions.h"
#include "settings/AgentPaths.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

class AgentOptionsTest : public testing::Test {
protected:
    void SetUp() override { AgentPaths::Get().ResetForTests("/opt/corvane"); }
    void TearDown() override { AgentPaths::Get().ResetForTests(); }

    AgentOptions options;
    LogCapture log;
};
