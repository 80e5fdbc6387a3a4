#!/usr/bin/env bash
# Prints the clap-juce-extensions checkout the CI builds use: the copy in the shared folder beside
# the repository (ZO_SHARED_DIR), so that no build fetches it. Fails when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
realpath -e "${ZO_SHARED_DIR:-../shared}/clap-juce-extensions"
