// SPDX-License-Identifier: MIT
// The agent's command-line table and how a parsed command line reaches AgentOptions.
#pragma once

class wxCmdLineParser;
class wxString;
struct AgentOptions;

// Adds the agent's entries, in table order, after the framework's own (-h and --verbose).
void DescribeCommandLine(wxCmdLineParser& parser);

// Walks the table in order: options found set their value, switches act, and a positional
// parameter is handled as the URL argument.
void ApplyCommandLine(const wxCmdLineParser& parser, AgentOptions& options);

// `argument` asks for something done without a window: help, or a diagnostic.
bool IsWindowlessOption(const wxString& argument);
