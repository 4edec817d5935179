// SPDX-License-Identifier: MIT
// A copy of the application's configuration for a run on the worker thread, and the way back for
// what that run learnt about its packages. The worker writes into the packages it checks and
// installs (cached answers, cache paths, the package directory); on a copy of its own, the GUI
// thread may compute what a newly arrived URL lacks on the original meanwhile.
#pragma once

#include <memory>

class AgentConfiguration;

// GUI thread, when the run starts. The engines of the copy point to the copy. The received bytes
// and the cache bookkeeping stay behind: only a connection run, which fetches a configuration of
// its own, uses them.
std::unique_ptr<AgentConfiguration> SnapshotOf(const AgentConfiguration& configuration);

// GUI thread, after the run: the packages of `configuration` that `snapshot` holds in the same
// version take over where the run found their files and put their directories.
void AdoptPackageLocations(AgentConfiguration& configuration, const AgentConfiguration& snapshot);
