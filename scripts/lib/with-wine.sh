#!/usr/bin/env bash
# Runs a command with Wine ready for it: a display of its own and this checkout's Wine prefix.
# Whatever still runs in the prefix afterwards is ended.
#
#   scripts/lib/with-wine.sh ctest --preset windows
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [[ -z ${QVN_WINE_DISPLAY:-} ]]; then
    mkdir -p build
    # A prefix serves one display at a time.
    QVN_WINE_DISPLAY=1 exec flock --close build/wine.lock \
        xvfb-run --auto-servernum --server-args='-screen 0 1280x800x24' "$root/scripts/lib/with-wine.sh" "$@"
fi

export WINEPREFIX=$root/build/wine WINEDEBUG=${WINEDEBUG:--all} LC_ALL=C.UTF-8
# Without these Wine offers to download its own .NET and browser, and adds entries to the menu.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

mkdir -p "$WINEPREFIX"
trap 'wineserver --kill || true; wineserver --wait' EXIT
# Started here, Wine's background processes do not hold on to the command's output.
wineserver --persistent </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
"$@"
