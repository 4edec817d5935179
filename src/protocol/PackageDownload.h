// SPDX-License-Identifier: MIT
// Downloading one package file into the cache: the bytes go to a temporary file in the shared
// cache, which replaces the cached file only when it is a new version, and the digest the
// server declared is kept next to it.
#pragma once

class ProtocolClient;
class PackageFile;

// True when the cache holds the file afterwards. A failure is reported on `proto` and leaves
// no temporary file behind.
[[nodiscard]] bool DownloadPackageFile(ProtocolClient& proto, const PackageFile& file);
