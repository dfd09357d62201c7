#!/usr/bin/env bash
# Builds a release and the Debian package vellumar_<version>_<arch>.deb into
# build/package/. Install it with: sudo apt-get install ./build/package/vellumar_*.deb
set -euo pipefail
VELLUMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$VELLUMAR_ROOT/scripts/common.sh"
ensure_packages "${VELLUMAR_BUILD_PACKAGES[@]}"
BUILD_DIR="${VELLUMAR_RELEASE_BUILD:-$VELLUMAR_ROOT/build/release}"
vellumar_build "$BUILD_DIR" Release -DVELLUMAR_BUILD_TESTS=OFF -DVELLUMAR_BUILD_BENCH=OFF
mkdir -p "$VELLUMAR_ROOT/build/package"
(cd "$BUILD_DIR" && cpack -G DEB -B "$VELLUMAR_ROOT/build/package")
ls "$VELLUMAR_ROOT"/build/package/vellumar_*.deb
