#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster on
# loopback, runs every test with CTest and stops the cluster.
set -euo pipefail
VELLUMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$VELLUMAR_ROOT/scripts/common.sh"

ensure_packages "${VELLUMAR_BUILD_PACKAGES[@]}" "${VELLUMAR_TEST_PACKAGES[@]}"

# VELLUMAR_SANITIZE=1: the same suite built with ASan and UBSan in a build
# folder of its own; the normal run and CI never enable it.
if [ "${VELLUMAR_SANITIZE:-0}" = 1 ]; then
  BUILD_DIR="${VELLUMAR_TEST_BUILD:-$VELLUMAR_ROOT/build/asan}"
  SANITIZE=ON
  # Leak checking stays off: Qt's plugin loader, fontconfig and the PostgreSQL
  # client keep objects for the life of the process, and LeakSanitizer reports
  # them at exit as failures of every test that touches them. The run is for
  # memory errors and undefined behaviour.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:check_initialization_order=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
  BUILD_DIR="${VELLUMAR_TEST_BUILD:-$VELLUMAR_ROOT/build/test}"
  SANITIZE=OFF
fi
vellumar_build "$BUILD_DIR" Debug -DVELLUMAR_BUILD_TESTS=ON -DVELLUMAR_BUILD_BENCH=ON -DVELLUMAR_SANITIZE="$SANITIZE"

source "$VELLUMAR_ROOT/scripts/pg-cluster.sh"
source "$VELLUMAR_ROOT/scripts/cups-server.sh"
trap 'cups_server_stop; pg_cluster_stop' EXIT
pg_cluster_start
cups_server_start

export VELLUMAR_TEST_PG VELLUMAR_REQUIRE_PG=1 VELLUMAR_TEST_CUPS VELLUMAR_REQUIRE_CUPS=1 QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" "$@"
