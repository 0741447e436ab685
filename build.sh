#!/usr/bin/env bash
# Malvorin's two everyday commands, on a fresh Debian 12 machine:
#   ./build.sh run    installs what is missing, builds, and starts the program
#   ./build.sh test   installs what is missing, builds, and runs every test, twice: as built
#                     normally, then built with clang under AddressSanitizer and
#                     UndefinedBehaviorSanitizer, with the fuzz targets run for a short time
#   ./build.sh package installs what is missing and makes the Debian package of only what it
#                     ships, reproducibly (tools/package.sh), in build-package/
# MALVORIN_BUILD_DIR (default build) is the normal build's folder, MALVORIN_SANITIZE_BUILD_DIR
# (default the same with -sanitize) the sanitizer build's, MALVORIN_PACKAGE_BUILD_DIR (default
# build-package) the package's; MALVORIN_SANITIZE=0 leaves the sanitizer build out of a test.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${MALVORIN_BUILD_DIR:-build}
SANITIZE_BUILD_DIR=${MALVORIN_SANITIZE_BUILD_DIR:-$BUILD_DIR-sanitize}
PACKAGE_BUILD_DIR=${MALVORIN_PACKAGE_BUILD_DIR:-build-package}
PACKAGES=(build-essential cmake qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-crosextra-carlito fonts-dejavu-core qt6-translations-l10n
          pkg-config libzip-dev zlib1g-dev libexpat1-dev qt6-tools-dev qt6-l10n-tools
          python3-openpyxl python3-odf python3-vobject libreoffice-calc-nogui nettle-dev
          poppler-utils)
# The Debian package (Debian's build flags and cpack's dependency list: dpkg-dev, file; git for
# the last commit's time), its check (lintian), the validators of its desktop entry, AppStream
# entry and manual pages, and the Portuguese locale man is tried under (locales).
PACKAGES+=(dpkg-dev file git lintian desktop-file-utils appstream groff-base man-db locales)
# ICU's Portuguese collation from Python, the reference the list's sort is tested against.
PACKAGES+=(python3-icu)
# A virtual X server, for the list window's tests on the X11 platform.
PACKAGES+=(xvfb xauth)
# clang with its sanitizer and libFuzzer runtimes, and llvm-symbolizer for readable stacks.
SANITIZE_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

# shellcheck source=tools/install-missing.sh
source "tools/install-missing.sh"

# configure_and_build [TARGET...]: every target when none is named.
configure_and_build() {
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

# The sanitizer build: every target, the benchmarks left out.
sanitize_configure_and_build() {
    cmake -S . -B "$SANITIZE_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++-14 -DMALVORIN_SANITIZE=ON -DMALVORIN_BENCHMARKS=OFF
    cmake --build "$SANITIZE_BUILD_DIR" -j "$(nproc)"
}

case "${1:-}" in
test)
    sanitize=${MALVORIN_SANITIZE:-1}
    if [ "$sanitize" = 0 ]; then
        install_missing "${PACKAGES[@]}"
    else
        install_missing "${PACKAGES[@]}" "${SANITIZE_PACKAGES[@]}"
    fi
    configure_and_build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    if [ "$sanitize" != 0 ]; then
        sanitize_configure_and_build
        # The sanitizer options come with the build folder (cmake/SanitizerTests.cmake).
        ctest --test-dir "$SANITIZE_BUILD_DIR" --output-on-failure -j "$(nproc)"
    fi
    ;;
run)
    install_missing "${PACKAGES[@]}"
    configure_and_build malvorin malvorin-cli
    # The program makes its first-try data file itself, in the user's data folder, where
    # "Abrir BD" then opens.
    exec "$BUILD_DIR/app/malvorin"
    ;;
package)
    install_missing "${PACKAGES[@]}"
    tools/package.sh "$PACKAGE_BUILD_DIR"
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
