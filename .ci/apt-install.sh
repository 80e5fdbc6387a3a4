#!/usr/bin/env bash
# Installs the Debian packages a CI stage needs beyond ./setup.sh's (a user's build and tests do
# without them): .ci/apt-install.sh PACKAGE...  Uses sudo when not root; SKIP_APT=1 skips it.
# The package lists are refreshed only when an install fails without them.
set -euo pipefail
[ "${SKIP_APT:-0}" = "1" ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y "$@"; then
    $SUDO apt-get update
    $SUDO apt-get install -y "$@"
fi
