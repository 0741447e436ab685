#!/usr/bin/env bash
# Malvorin's two everyday commands, on a fresh Debian 12 machine:
#   ./build.sh run    installs what is missing, builds, and starts the program
#   ./build.sh test   installs what is missing, builds, and runs every test
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${MALVORIN_BUILD_DIR:-build}
PACKAGES=(build-essential cmake qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-crosextra-carlito fonts-dejavu-core)

# shellcheck source=tools/install-missing.sh
source "tools/install-missing.sh"

# configure_and_build [TARGET...]: every target when none is named.
configure_and_build() {
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

case "${1:-}" in
test)
    install_missing "${PACKAGES[@]}"
    configure_and_build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    ;;
run)
    install_missing "${PACKAGES[@]}"
    configure_and_build malvorin malvorin-cli
    data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/malvorin"
    data_file="$data_dir/clientes.dat"
    if [ ! -e "$data_file" ]; then
        mkdir -p "$data_dir"
        "$BUILD_DIR/tools/malvorin-cli" new "$data_file"
        echo "An empty data file for a first try: $data_file"
    fi
    exec "$BUILD_DIR/app/malvorin"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
