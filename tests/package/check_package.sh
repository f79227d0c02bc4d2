#!/usr/bin/env bash
# Makes the release files from an existing build and checks them.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

# A network namespace of its own (see tests/ui/run_under_xvfb.sh): the
# program's single-instance socket and the X server meet no other test's.
if [ -z "${HARKWELL_TEST_NETNS:-}" ]; then
  export HARKWELL_TEST_NETNS=1
  for isolate in "unshare --net" "unshare --map-root-user --net"; do
    if $isolate true 2>/dev/null; then
      exec $isolate -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
    fi
  done
fi

build=$1
source=$2
work=$(mktemp -d /tmp/harkwell-package.XXXXXX)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$work/out"
bash "$source/scripts/package.sh" --build-dir "$build" --out "$out" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(cd "$out" && ls harkwell_*.deb)
archive="harkwell-$version-linux-$(uname -m).tar.gz"
[ -f "$out/$archive" ] || fail "no $archive among: $(ls "$out")"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"

# --- The package, unpacked into a fresh root ---------------------------------
root="$work/root"
dpkg-deb -x "$out/$deb" "$root"
depends=$(dpkg-deb -f "$out/$deb" Depends)
recommends=$(dpkg-deb -f "$out/$deb" Recommends)
for wanted in speech-dispatcher libwx libavformat libsdl2 libmysofa1; do
  [[ "$depends" == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done
for wanted in timgm6mb-soundfont yt-dlp libmpv2; do
  [[ "$recommends" == *"$wanted"* ]] || fail "Recommends lacks $wanted: $recommends"
done
# Every library the launcher and its modules name resolves, from a package
# the dependencies list.
# The package owning a library, under whichever of its names (/lib or
# /usr/lib, the link or its target) dpkg recorded.
owner_of() {
  local real candidate
  real=$(readlink -f "$1")
  for candidate in "$1" "$real" "${1#/usr}" "/usr$1" "${real#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1 && return 0
  done
  return 0
}
depend_names=" $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | tr '\n' ' ') "
for elf in "$root/usr/bin/harkwell" "$root"/usr/lib/harkwell/harkwell-*.so; do
  resolved=$(ldd "$elf")
  if grep -q "not found" <<<"$resolved"; then fail "$elf: $(grep 'not found' <<<"$resolved")"; fi
  for needed in $(readelf -d "$elf" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    path=$(awk -v lib="$needed" '$1 == lib { print $3 }' <<<"$resolved")
    [ -n "$path" ] || fail "$elf: $needed does not resolve"
    owner=$(owner_of "$path")
    [ -n "$owner" ] || fail "$elf: no package owns $path"
    [[ "$depend_names" == *" $owner "* ]] || fail "$elf: $needed comes from $owner, not in Depends: $depends"
  done
done

desktop-file-validate "$root/usr/share/applications/harkwell.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/harkwell.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
for icon in scalable/apps/harkwell.svg 16x16/apps/harkwell.png 48x48/apps/harkwell.png 256x256/apps/harkwell.png; do
  [ -s "$root/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/harkwell.1" 2>&1 >"$work/man.txt")
[ -z "$man_warnings" ] || fail "man page warnings: $man_warnings"
grep -q "HARKWELL_SPEECH_LOG" "$work/man.txt" || fail "the man page does not name HARKWELL_SPEECH_LOG"
[ -s "$root/usr/share/doc/harkwell/readme.txt" ] || fail "no installed guide"
"$root/usr/bin/harkwell" --version | grep -qx "Harkwell $version (commit [0-9a-f]\{7\})\|Harkwell $version (commit unknown)" ||
  fail "--version says: $("$root/usr/bin/harkwell" --version)"

# --- The portable archive, in a folder with a blank and accents -------------
portable="$work/Mes programmes é/Lecteur"
mkdir -p "$portable"
tar -C "$portable" -xzf "$out/$archive"
[ -f "$portable/Harkwell/portable.txt" ] || fail "the archive carries no portable marker"
for file in harkwell harkwell-program.so harkwell-media.so harkwell-net.so docs/readme.txt; do
  [ -e "$portable/Harkwell/$file" ] || fail "the archive lacks $file"
done

# --- Both run under Xvfb -----------------------------------------------------
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
export NO_AT_BRIDGE=0 GTK_A11Y=atspi SDL_AUDIODRIVER=disk
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
mkdir -p "$HOME"
# The desktop's text editor is a script recording what it was given to open;
# the program opens the guide through the default program for text files.
mkdir -p "$work/opener" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$work/opened.txt" >"$work/opener/editor"
chmod +x "$work/opener/editor"
printf '[Desktop Entry]\nType=Application\nName=Test Editor\nExec=%s %%f\nMimeType=text/plain;\n' \
  "$work/opener/editor" >"$XDG_DATA_HOME/applications/test-editor.desktop"
printf '[Default Applications]\ntext/plain=test-editor.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

run_case() {
  HARKWELL_TEST_WORK="$work" HARKWELL_PROGRAM="$1" SDL_DISKAUDIOFILE="$work/output-$2.raw" \
    dbus-run-session -- /usr/bin/python3 "$source/tests/package/run_release.py" "$2"
}
run_case "$root/usr/bin/harkwell" installed
run_case "$portable/Harkwell/harkwell" portable
echo "release files checked: $deb, $archive"
