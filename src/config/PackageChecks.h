// SPDX-License-Identifier: MIT
// What a configuration needs of its packages: which are needed, which must be downloaded or
// extracted, and the sizes that scale the progress of a retrieval.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

class EngineConfig;
class AgentConfiguration;
class EnginePackage;

// A prefetch package always; otherwise when the engine (or, without one, the browser) lists it.
bool PackageIsNeeded(const EnginePackage& package, const EngineConfig* engine, const AgentConfiguration* configuration);
bool PackageNeedsDownload(EnginePackage& package);
uint64_t PackageBytesToDownload(EnginePackage& package);
// Package file plus patch: the progress scale of one extraction.
uint64_t PackageTotalSize(const EnginePackage& package);
// `directory` exists and its digest.txt names the package's final content.
bool PackageDirectoryUpToDate(const EnginePackage& package, const wxString& directory);
bool PackageNeedsExtraction(EnginePackage& package);
void ForgetPackageAnswers(EnginePackage& package);
// True when a package the engine (or the browser) uses is not installed; `onlyExtract` stays
// true when every such package is in the cache already.
bool FindMissingPackages(AgentConfiguration& configuration, const EngineConfig* engine, bool& onlyExtract);

// The IDs of the packages FindMissingPackages counts as missing, in document order; no logging.
wxArrayString MissingPackageIds(AgentConfiguration& configuration, const EngineConfig* engine);

// The text digest.txt holds for an installed package directory.
wxString PackageDigestText(const wxString& sha1);
inline constexpr char kPackageDigestFile[] = "digest.txt";
