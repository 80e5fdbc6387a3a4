#!/usr/bin/env bash
# Installs what the build needs (Debian/Ubuntu), builds everything into ./build and renders a
# demo chord to ./demo.wav with the offline renderer.
#   ./setup.sh              packages, build, demo
#   ./setup.sh --install    the same, then installs the plug-ins, the standalone app and the
#                           renderer for the current user; when the build is already current it
#                           only copies (no root, no package install, no network)
#   ./setup.sh --uninstall  removes what --install put in place (nothing else is done)
set -euo pipefail
cd "$(dirname "$0")"

INSTALL=0
case "${1:-}" in
    "") ;;
    --install) INSTALL=1 ;;
    --uninstall) exec packaging/user-install.sh uninstall ;;
    *) echo "usage: ./setup.sh [--install | --uninstall]" >&2; exit 2 ;;
esac

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
JOBS=${JOBS:-$(nproc)}

# An install over a configured build only brings it up to date (nothing to do when it is current)
# and copies: no root, no package install, no network. Only if that build fails is the whole
# set-up below run again.
if [ "$INSTALL" = "1" ] && [ -f "$BUILD_DIR/CMakeCache.txt" ] \
    && cmake --build "$BUILD_DIR" --parallel "$JOBS"; then
    exec packaging/user-install.sh install "$BUILD_DIR" "$BUILD_TYPE"
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${SKIP_APT:-0}" != "1" ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y \
        build-essential cmake ninja-build pkg-config git \
        juce-modules-source juce-tools \
        libasound2-dev libfreetype-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev \
        libgl-dev libcurl4-openssl-dev \
        googletest libgtest-dev libbenchmark-dev \
        libjack-jackd2-dev jackd2 \
        lilv-utils liblilv-dev lv2-dev sordi xvfb xauth xdotool fonts-dejavu-core sox desktop-file-utils
fi

# The CLAP build takes clap-juce-extensions from ZO_CLAP_EXTENSIONS_DIR, else from the shared folder
# beside the repository when it holds one, else fetches it (cmake/Clap.cmake).
CLAP_DIR=${ZO_CLAP_EXTENSIONS_DIR:-}
if [ -z "$CLAP_DIR" ] && [ -d "${ZO_SHARED_DIR:-../shared}/clap-juce-extensions" ]; then
    CLAP_DIR=$(realpath "${ZO_SHARED_DIR:-../shared}/clap-juce-extensions")
fi
# Link-time optimisation is left to release packaging: it multiplies the link time of the many
# test programs. Framework assertions are compiled out of a user's build (the app and plug-ins
# should not write framework diagnostics to the terminal); CI sets ZO_LOG_ASSERTIONS=ON so they
# are logged and the test runner fails on them.
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    ${CLAP_DIR:+-DZO_CLAP_EXTENSIONS_DIR="$CLAP_DIR"} \
    -DZO_LTO="${ZO_LTO:-OFF}" \
    -DZO_LOG_ASSERTIONS="${ZO_LOG_ASSERTIONS:-OFF}" \
    -DZO_WERROR="${ZO_WERROR:-OFF}"
cmake --build "$BUILD_DIR" --parallel "$JOBS"

"$BUILD_DIR/zo3100-render" --notes "C3 E3 G3 C4" --seconds 3 --release 2 --out demo.wav
echo "Rendered demo.wav; plug-ins are in $BUILD_DIR/ZO3100_artefacts/$BUILD_TYPE/{VST3,LV2,CLAP,Standalone}"

if [ "$INSTALL" = "1" ]; then
    packaging/user-install.sh install "$BUILD_DIR" "$BUILD_TYPE"
fi
