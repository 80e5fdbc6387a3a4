#!/usr/bin/env bash
# CI stage: the per-user install and uninstall, into a temporary HOME, exactly as the README
# gives them. Runs after the main build with the same settings (ZO_LOG_ASSERTIONS is inherited),
# so nothing is rebuilt. Checks that hosts' and desktops'
# tools find what was installed, and that uninstalling leaves nothing of it behind.
set -euo pipefail
cd "$(dirname "$0")/.."

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset LV2_PATH XDG_DATA_HOME
uri="https://zo3100.example.org/plugins/zo3100"
fail() { echo "install-test: $*" >&2; exit 1; }

SKIP_APT=1 ./setup.sh --install

for installed in .vst3/ZO-3100.vst3/Contents/x86_64-linux/ZO-3100.so .lv2/ZO-3100.lv2/manifest.ttl .clap/ZO-3100.clap \
                 .local/bin/zo3100 .local/bin/zo3100-render \
                 .local/share/applications/zo3100.desktop .local/share/icons/hicolor/scalable/apps/zo3100.svg \
                 .local/share/doc/zo3100/LICENSE .local/share/doc/zo3100/NOTICE; do
    [ -e "$HOME/$installed" ] || fail "missing ~/$installed"
done
[ -x "$HOME/.local/bin/zo3100" ] && [ -x "$HOME/.local/bin/zo3100-render" ] || fail "programs not executable"

# lilv's default search path includes ~/.lv2: no LV2_PATH needed.
lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"
"$HOME/.local/bin/zo3100-render" --version | grep -q '^zo3100-render ' || fail "installed renderer does not run"
"$HOME/.local/bin/zo3100-render" --notes C3 --seconds 0.1 --release 0.1 --out "$HOME/check.wav" >/dev/null
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$HOME/.local/share/applications/zo3100.desktop"
fi
grep -qxF "Exec=\"$HOME/.local/bin/zo3100\"" "$HOME/.local/share/applications/zo3100.desktop" \
    || fail "the menu entry does not start the installed app"

# Installing again over the current build replaces the copies in place and does nothing else:
# package tools that fail and note their call stand in for the real ones.
shim="$home/.shim"
mkdir -p "$shim"
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$shim" > "$shim/$tool"
    chmod +x "$shim/$tool"
done
env -u SKIP_APT PATH="$shim:$PATH" ./setup.sh --install >/dev/null
[ ! -e "$shim/called" ] || fail "--install over a current build ran: $(cat "$shim/called")"
rm -rf "$shim"

./setup.sh --uninstall
rm -f "$HOME/check.wav"
left="$(find "$HOME" -name '*ZO-3100*' -o -name 'zo3100*' -o -name LICENSE -o -name NOTICE | head -5)"
[ -z "$left" ] || fail "left after uninstall: $left"
if lv2ls | grep -qxF "$uri"; then fail "lv2ls still lists $uri"; fi
echo "install-test: install and uninstall for one user work"
