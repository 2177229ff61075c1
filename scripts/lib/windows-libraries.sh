#!/usr/bin/env bash
# Cross-builds curl, libsodium and Brotli for Windows from Debian's source packages, once, into
# the user's cache folder, where cmake/toolchain-windows.cmake looks for them.
set -euo pipefail
source "$(dirname "$0")/common.sh"

prefix=${XDG_CACHE_HOME:-$HOME/.cache}/quillvane/windows
triple=x86_64-w64-mingw32
flags="-O2 -ffunction-sections -fdata-sections"

# A change to this recipe builds the libraries again.
recipe=$(sha256sum <scripts/lib/windows-libraries.sh)
[[ -f $prefix/recipe && $(<"$prefix/recipe") == "$recipe" ]] && exit 0

# Fetches through a private copy of the machine's package sources, turned into deb-src entries,
# so that the machine's own configuration stays as it is.
fetch_sources() {
    mkdir -p apt/sources apt/lists/partial apt/cache
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
        grep -qs bookworm "$file" || continue
        sed -E 's/^deb /deb-src /; s/^Types:.*/Types: deb-src/' "$file" >"apt/sources/${file##*/}"
    done
    local apt=(apt-get -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$PWD/apt/sources"
        -o "Dir::State::Lists=$PWD/apt/lists" -o "Dir::Cache=$PWD/apt/cache")
    # Sources other than Debian's may offer no source packages; only the fetch must succeed.
    "${apt[@]}" update || true
    "${apt[@]}" source curl/bookworm libsodium/bookworm brotli/bookworm
}

build_with_cmake() {
    local source=$1
    shift
    cmake -S "$source" -B "$source/out" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_C_COMPILER=$triple-gcc-posix -DCMAKE_RC_COMPILER=$triple-windres \
        -DCMAKE_FIND_ROOT_PATH=/usr/$triple -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
        -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_C_FLAGS="$flags -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
        cmake --build "$source/out"
}

build_curl() {
    build_with_cmake curl-*/ -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_ZLIB=OFF \
        -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON \
        -DENABLE_UNICODE=ON -DCURL_TARGET_WINDOWS_VERSION=0x0A00 \
        -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF &&
        cmake --install curl-*/out
}

build_sodium() (
    cd libsodium-*/ && autoreconf --force --install &&
        ./configure --host=$triple --prefix="$prefix" --disable-shared --disable-ssp \
            CC=$triple-gcc-posix CFLAGS="$flags" &&
        make -j "$(nproc)" -C src install
)

build_brotli() {
    build_with_cmake brotli-*/ -DBROTLI_DISABLE_TESTS=ON &&
        cp -r brotli-*/c/include/brotli "$prefix/include/" &&
        cp brotli-*/out/libbrotlidec-static.a "$prefix/lib/libbrotlidec.a" &&
        cp brotli-*/out/libbrotlicommon-static.a "$prefix/lib/libbrotlicommon.a"
}

say "building the Windows libraries (once; a few minutes)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"

quietly fetch_sources
jobs=()
for library in curl sodium brotli; do
    quietly "build_$library" &
    jobs+=($!)
done
for job in "${jobs[@]}"; do wait "$job"; done

# Header-only libraries come in by name: the host's whole include folder would shadow MinGW's.
for headers in boost fmt nlohmann toml++; do
    ln -s "/usr/include/$headers" "$prefix/include/$headers"
done
echo "$recipe" >"$prefix/recipe"
