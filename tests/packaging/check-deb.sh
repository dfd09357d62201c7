#!/usr/bin/env bash
# Builds the Debian package from this build folder and checks it as an
# installer would: its fields, its files, the desktop entry, the tool running
# from the unpacked tree, and apt resolving its dependencies.
set -euo pipefail
BUILD_DIR="$1"
WORK="$(mktemp -d /tmp/vellumar-deb.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB="$(ls "$WORK"/vellumar_*.deb)"
[ "$(dpkg-deb -f "$DEB" Package)" = vellumar ] || fail "package name"
dpkg-deb -f "$DEB" Version | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' || fail "version"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
for dep in libqt6sql6-sqlite libqt6sql6-psql libqt6core6 libsodium23 libcups2; do
  grep -q "$dep" <<<"$DEPENDS" || fail "Depends lacks $dep: $DEPENDS"
done
CONTENT="$(dpkg-deb -c "$DEB" | awk '{print $6}')"
for f in ./usr/bin/vellumar ./usr/bin/vellumar-admin ./usr/share/applications/vellumar.desktop \
         ./usr/share/icons/hicolor/scalable/apps/vellumar.svg ./usr/share/doc/vellumar/README.md; do
  grep -qx "$f" <<<"$CONTENT" || fail "missing $f"
done
dpkg-deb -x "$DEB" "$WORK/root"
desktop-file-validate "$WORK/root/usr/share/applications/vellumar.desktop" || fail "desktop entry"
HELP="$(QT_QPA_PLATFORM=offscreen "$WORK/root/usr/bin/vellumar-admin" --help)" || fail "vellumar-admin --help"
grep -q "audit verify" <<<"$HELP" || fail "help text"
# Stripped: no debugging sections shipped.
if readelf -S "$WORK/root/usr/bin/vellumar" | grep -q '\.debug_info'; then fail "not stripped"; fi
APT="$(apt-get -s install "$DEB" 2>&1)" || { echo "$APT"; fail "apt cannot install it"; }
grep -q '^Inst vellumar ' <<<"$APT" || { echo "$APT"; fail "apt would not install it"; }
echo "package ok: $(basename "$DEB")"
