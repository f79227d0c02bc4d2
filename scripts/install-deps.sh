#!/usr/bin/env bash
# Installs the Debian 12 packages Harkwell needs to build, run and test.
# Idempotent: only packages that are not installed yet are fetched. Runs apt-get
# directly as root, otherwise through sudo. "--tests" adds the test tools and
# what the release files are made with; "--release" only the latter.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  libwxgtk3.2-dev libgtk-3-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libavdevice-dev
  libsdl2-dev libpulse-dev libsoundtouch-dev libsonic-dev libfluidsynth-dev libmysofa-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libexpat1-dev libspeechd-dev
  libx11-dev libsecret-1-dev libmpv-dev libgcrypt20-dev zlib1g-dev liblzma-dev
)
runtime_packages=(
  timgm6mb-soundfont libmysofa1 yt-dlp xdg-utils tzdata libmpv2
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi xdotool playerctl libglib2.0-bin ffmpeg
  pulseaudio pulseaudio-utils gnome-keyring libsecret-tools speech-dispatcher
  librubberband-dev libfftw3-dev
  mpv
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db trayer openbox x11-utils orca
)
# What scripts/package.sh needs to make the release files (the tests make them too).
release_packages=(
  dpkg-dev file
)

wanted=("${build_packages[@]}" "${runtime_packages[@]}")
case "${1:-}" in
  --tests) wanted+=("${test_packages[@]}" "${release_packages[@]}") ;;
  --release) wanted+=("${release_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
