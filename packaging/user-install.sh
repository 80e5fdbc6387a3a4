#!/usr/bin/env bash
# Installs the built ZO-3100 for the current user, without root, or removes it again:
#   user-install.sh install BUILD_DIR [BUILD_TYPE]
#   user-install.sh uninstall
# The plug-ins go where hosts look for a user's plug-ins (~/.vst3, ~/.lv2, ~/.clap), the
# standalone app and the renderer to ~/.local/bin, and a menu entry with its icon to the user's data folder
# ($XDG_DATA_HOME, ~/.local/share by default), the licence and notice to its doc/zo3100 folder.
# Uninstall removes exactly these files.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
: "${HOME:?HOME must be set}"
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"

vst3_bundle="$HOME/.vst3/ZO-3100.vst3"
lv2_bundle="$HOME/.lv2/ZO-3100.lv2"
clap_plugin="$HOME/.clap/ZO-3100.clap"
bin_dir="$HOME/.local/bin"
standalone="$bin_dir/zo3100"
renderer="$bin_dir/zo3100-render"
desktop_entry="$data_home/applications/zo3100.desktop"
icon="$data_home/icons/hicolor/scalable/apps/zo3100.svg"
doc_dir="$data_home/doc/zo3100"

# Copies a file or bundle into place through a temporary name beside it, so an interrupted copy
# never leaves half a plug-in where a host would find it.
put() {
    local source="$1" target="$2" temporary
    mkdir -p "$(dirname "$target")"
    temporary="$(dirname "$target")/.$(basename "$target").installing.$$"
    rm -rf "$temporary"
    cp -R "$source" "$temporary"
    rm -rf "$target"
    mv "$temporary" "$target"
    echo "  $target"
}

# A path as a desktop entry's Exec line wants it: quoted, with \ " ` $ escaped, and every
# backslash doubled once more for the entry's own string escaping.
exec_quoted() {
    local path="$1"
    path="${path//\\/\\\\}"
    path="${path//\"/\\\"}"
    path="${path//\`/\\\`}"
    path="${path//\$/\\\$}"
    path="${path//\\/\\\\}"
    printf '"%s"' "$path"
}

install_all() {
    local build_dir="$1" build_type="${2:-Release}"
    local artefacts="$build_dir/ZO3100_artefacts/$build_type"
    for needed in "$artefacts/VST3/ZO-3100.vst3" "$artefacts/LV2/ZO-3100.lv2" "$artefacts/CLAP/ZO-3100.clap" \
                  "$artefacts/Standalone/ZO-3100" \
                  "$build_dir/zo3100-render"; do
        if [ ! -e "$needed" ]; then
            echo "user-install: $needed is missing: build first (./setup.sh)" >&2
            exit 1
        fi
    done

    echo "Installing ZO-3100 for $(id -un):"
    put "$artefacts/VST3/ZO-3100.vst3" "$vst3_bundle"
    put "$artefacts/LV2/ZO-3100.lv2" "$lv2_bundle"
    put "$artefacts/CLAP/ZO-3100.clap" "$clap_plugin"
    put "$artefacts/Standalone/ZO-3100" "$standalone"
    put "$build_dir/zo3100-render" "$renderer"
    put "$here/zo3100.svg" "$icon"
    put "$here/../LICENSE" "$doc_dir/LICENSE"
    put "$here/../NOTICE" "$doc_dir/NOTICE"

    local entry
    entry="$(mktemp)"
    sed "s|@EXEC@|$(exec_quoted "$standalone" | sed 's/[&|\\]/\\&/g')|" "$here/zo3100.desktop.in" > "$entry"
    put "$entry" "$desktop_entry"
    rm -f "$entry"
    chmod 644 "$desktop_entry" "$icon" "$doc_dir/LICENSE" "$doc_dir/NOTICE"

    case ":$PATH:" in
        *":$bin_dir:"*) ;;
        *) echo "Note: $bin_dir is not on your PATH; add it to run zo3100 and zo3100-render by name." ;;
    esac
}

uninstall_all() {
    echo "Removing ZO-3100 for $(id -un):"
    for target in "$vst3_bundle" "$lv2_bundle" "$clap_plugin" "$standalone" "$renderer" "$desktop_entry" "$icon" \
                  "$doc_dir/LICENSE" "$doc_dir/NOTICE"; do
        if [ -e "$target" ] || [ -L "$target" ]; then
            rm -rf "$target"
            echo "  $target"
        fi
    done
    # The folder was the install's own; anything else a user put there keeps it.
    rmdir "$doc_dir" 2>/dev/null || true
}

case "${1:-}" in
    install) install_all "${2:?usage: user-install.sh install BUILD_DIR [BUILD_TYPE]}" "${3:-Release}" ;;
    uninstall) uninstall_all ;;
    *) echo "usage: user-install.sh install BUILD_DIR [BUILD_TYPE] | uninstall" >&2; exit 2 ;;
esac
