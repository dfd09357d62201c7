#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster on
# loopback, runs every test with CTest and stops the cluster.
set -euo pipefail
VELLUMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$VELLUMAR_ROOT/scripts/common.sh"

ensure_packages "${VELLUMAR_BUILD_PACKAGES[@]}" "${VELLUMAR_TEST_PACKAGES[@]}"

BUILD_DIR="${VELLUMAR_TEST_BUILD:-$VELLUMAR_ROOT/build/test}"
vellumar_build "$BUILD_DIR" Debug -DVELLUMAR_BUILD_TESTS=ON -DVELLUMAR_BUILD_BENCH=ON

source "$VELLUMAR_ROOT/scripts/pg-cluster.sh"
pg_cluster_start
trap pg_cluster_stop EXIT

export VELLUMAR_TEST_PG VELLUMAR_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" "$@"
