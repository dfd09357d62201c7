#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Vellumar on the
# demo clinic (prepared on the first run under the user's data folder).
set -euo pipefail
VELLUMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$VELLUMAR_ROOT/scripts/common.sh"

ensure_packages "${VELLUMAR_BUILD_PACKAGES[@]}"

BUILD_DIR="${VELLUMAR_RELEASE_BUILD:-$VELLUMAR_ROOT/build/release}"
vellumar_build "$BUILD_DIR" Release -DVELLUMAR_BUILD_TESTS=OFF -DVELLUMAR_BUILD_BENCH=OFF

BIN="$BUILD_DIR/src/main"
exec "$VELLUMAR_ROOT/scripts/run-demo.sh" "$BIN"
