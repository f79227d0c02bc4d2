#!/usr/bin/env bash
# Makes the release files: the Debian package (through CPack, its dependencies
# computed by dpkg-shlibdeps) and the portable archive
# harkwell-VERSION-linux-ARCH.tar.gz, with SHA256SUMS beside both.
#
# Usage: scripts/package.sh [--build-dir DIR] [--out DIR]
#   --build-dir DIR  package that existing, already built tree instead of
#                    configuring and building a Release tree in build/release
#   --out DIR        where the files go (default build/packages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=""
out="$root/build/packages"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done

if [ -z "$build" ]; then
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARKWELL_TESTS=OFF >/dev/null
  cmake --build "$build" --target harkwell
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
# As uname names the machine: the updater matches it the same way.
arch=$(uname -m)
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The Debian package.
(cd "$build" && cpack -G DEB -B "$stage/cpack" >/dev/null) || {
  cat "$stage"/cpack/_CPack_Packages/*/DEB/*.log 2>/dev/null >&2 || true
  exit 1
}
deb=$(cd "$stage/cpack" && ls harkwell_*.deb)
mv "$stage/cpack/$deb" "$out/"

# The portable archive: the installed files laid out as one folder, the
# shared modules beside the launcher, and a marker so that the copy keeps its
# settings beside itself wherever it is unpacked.
cmake --install "$build" --prefix "$stage/installed" >/dev/null
folder="$stage/portable/Harkwell"
mkdir -p "$folder/docs" "$folder/icons"
cp -a "$stage/installed/bin/harkwell" "$stage/installed/lib/harkwell/"harkwell-*.so "$folder/"
cp -a "$stage/installed/share/doc/harkwell/." "$folder/docs/"
cp -a "$stage/installed/share/icons/hicolor" "$folder/icons/"
cp -a "$stage/installed/share/man/man1/harkwell.1" "$folder/docs/"
printf 'This copy of Harkwell is portable: its settings and database live in this folder.\n' >"$folder/portable.txt"
archive="harkwell-$version-linux-$arch.tar.gz"
tar -C "$stage/portable" --owner=0 --group=0 --numeric-owner --sort=name -czf "$out/$archive" Harkwell

(cd "$out" && sha256sum "$archive" "$deb" >SHA256SUMS)
echo "$out/$deb"
echo "$out/$archive"
echo "$out/SHA256SUMS"
