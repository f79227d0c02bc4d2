#!/usr/bin/env bash
# Installs what is missing, builds Harkwell (release build) and starts it,
# passing on every argument (files, folders, playlists).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARKWELL_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target harkwell
exec "$root/build/release/bin/harkwell" "$@"
