#!/usr/bin/env bash
# Validates the desktop entry and the AppStream data, builds the Debian package, checks it
# with lintian, unpacks it into a temporary root and runs the unpacked program there.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR HISTORY_MAKER
set -euo pipefail
source_dir=$1
build_dir=$2
history_maker=$3
work=$(mktemp -d)
bus_pid=
cleanup() {
    # The application a bus call started, then that bus.
    local lock="$work/activation/data/org.varnet.Varnet/instance.lock"
    [ -s "$lock" ] && kill "$(cat "$lock")" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

step "desktop entry"
desktop-file-validate "$source_dir/packaging/org.varnet.Varnet.desktop"

step "AppStream metainfo"
appstreamcli validate --no-net --explain "$build_dir/packaging/org.varnet.Varnet.metainfo.xml"

step "package"
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/*.deb)
dpkg-deb --info "$deb"
dpkg-deb --field "$deb" Depends | grep -q 'tesseract-ocr-eng' || fail "no tesseract-ocr-eng dependency"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6core6' || fail "no library dependencies from dpkg-shlibdeps"

step "lintian"
# Errors fail the package; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

step "unpacked"
root="$work/root"
dpkg -x "$deb" "$root"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in usr/bin/varnet "usr/lib/$multiarch/varnet/varnet-application.so" \
    usr/share/applications/org.varnet.Varnet.desktop \
    usr/share/metainfo/org.varnet.Varnet.metainfo.xml \
    usr/share/dbus-1/services/org.varnet.Varnet.service usr/share/varnet/info.ini \
    usr/share/man/man1/varnet.1.gz usr/share/icons/hicolor/scalable/apps/org.varnet.Varnet.svg \
    usr/share/icons/hicolor/symbolic/apps/org.varnet.Varnet-symbolic.svg \
    usr/share/icons/hicolor/symbolic/apps/org.varnet.Varnet-paused-symbolic.svg \
    usr/share/doc/varnet/copyright; do
    [ -e "$root/$f" ] || fail "the package has no /$f"
done
grep -qx 'Exec=/usr/bin/varnet' "$root/usr/share/dbus-1/services/org.varnet.Varnet.service" ||
    fail "the bus service does not start /usr/bin/varnet"
# KWin matches the entry's program to the running executable by its full path.
entry="$root/usr/share/applications/org.varnet.Varnet.desktop"
desktop-file-validate "$entry" || fail "the installed desktop entry is not valid"
grep -qx 'Exec=/usr/bin/varnet' "$entry" || fail "the desktop entry does not start /usr/bin/varnet"

version=$(env -u VARNET_INFO "$root/usr/bin/varnet" --version)
[ "$version" = "varnet $(dpkg-deb --field "$deb" Version | cut -d- -f1)" ] || fail "version: $version"

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
"$history_maker" "$XDG_DATA_HOME/org.varnet.Varnet" 3
listed=$("$root/usr/bin/varnet" list --json)
[ "$(printf '%s\n' "$listed" | wc -l)" = 3 ] || fail "list: $listed"
printf '%s\n' "$listed" | head -1 | grep -q '"preview":"copied text number 2' || fail "order: $listed"
step "bus activation"
# Installed into a prefix, the bus service starts Varnet for the first call when none runs.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
export XDG_DATA_HOME="$work/activation/data" XDG_CONFIG_HOME="$work/activation/config"
export XDG_DATA_DIRS="$work/prefix/share:/usr/share" QT_QPA_PLATFORM=offscreen
mkdir -p "$work/activation"
dbus-daemon --session --fork --print-address=1 --print-pid=3 >"$work/bus.address" 3>"$work/bus.pid"
bus_pid=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
"$work/prefix/bin/varnet" toggle || fail "toggle did not start Varnet through the bus"
[ -s "$XDG_DATA_HOME/org.varnet.Varnet/instance.lock" ] || fail "no running Varnet after toggle"
"$work/prefix/bin/varnet" hide || fail "hide after activation"

echo "package ok: $(basename "$deb")"
