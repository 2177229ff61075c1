# shellcheck shell=bash
# Sourced by every script: moves to the repository's root and gives a few words to speak with.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root" || exit

say() {
    printf '== %s\n' "$*"
}

fail() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Runs a command and shows its output only when it fails.
quietly() {
    local output status=0
    output=$("$@" 2>&1) || status=$?
    ((status == 0)) || printf '%s\n' "$output" >&2
    return "$status"
}

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    quietly cmake --preset "$preset" && quietly cmake --build --preset "$preset" ${1:+--target "$@"}
}
