// SPDX-License-Identifier: MIT
// The title of a browser window: "<engine name> - <page title>". A page without a title is
// named by its URL's host, or its file name for a local file; never by a whole file:// path.
#pragma once

#include <string>

std::string WindowTitle(const std::string& engineName, const std::string& pageTitle, const std::string& url);

// The host of `url` ("www.example.org"), or for a local file its file name; empty for the
// host's own pages (about:blank) and anything else without either.
std::string PlaceOf(const std::string& url);
