#!/usr/bin/env bash
# Makes the Debian package: builds only what it ships (the two programs with their pictures and
# texts, the desktop's files, the manual pages, the copyright file and the changelog) in
# BUILD_DIR with Debian's hardening flags, then runs cpack into OUT_DIR (default BUILD_DIR).
# SOURCE_DATE_EPOCH is the last commit's time unless it is set, so two runs from one commit give
# the same bytes, also in two different folders.
#   tools/package.sh BUILD_DIR [OUT_DIR]
# MALVORIN_JOBS is the number of compilers run at once (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: tools/package.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build}
mkdir -p "$build" "$out"
build=$(cd "$build" && pwd -P)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
fi
export SOURCE_DATE_EPOCH

# Debian's flags (dpkg-buildflags, run here so paths of the sources map to "."): optimisation
# with _FORTIFY_SOURCE=2, the stack protector, relro and BIND_NOW. No debugging information: the
# package is stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP=-g
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags+=" -ffile-prefix-map=$build=."
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DMALVORIN_BENCHMARKS=OFF \
    -DMALVORIN_SANITIZE=OFF -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    >"$build/configure.log"
cmake --build "$build" -j "${MALVORIN_JOBS:-$(nproc)}" >"$build/build.log"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$build/cpack.log"
ls "$out"/malvorin_*.deb
