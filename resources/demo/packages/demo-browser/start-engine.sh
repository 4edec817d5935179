#!/bin/sh
# Starts the project's reference engine host, which lives next to the agent.
exec "$(dirname "$CORVANE_AGENT_EXE_PATH")/corvane-engine-host" "$@"
