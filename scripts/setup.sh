#!/usr/bin/env bash
# Installs the Debian packages that build, program and tests need; only what is missing.
#   setup.sh          build, program and tests
#   setup.sh --fuzz   also clang and its runtime for scripts/fuzz.sh
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev libqt6opengl6-dev libxcb1-dev libsm-dev libice-dev qt6-translations-l10n libgl-dev libjpeg62-turbo-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      fonts-liberation2 fonts-dejavu-core xvfb xauth
      zip unzip arj lhasa liblhasa-dev hyperfine dosfstools e2fsprogs fuse2fs
      xdg-utils shared-mime-info desktop-file-utils libglib2.0-bin
      openbox xdotool x11-utils x11-xkb-utils x11-xserver-utils xclip imagemagick
      poppler-utils qpdf cups libcups2-dev printer-driver-cups-pdf
      python3 python3-ephem tzdata iso-codes)
if [ "${1:-}" = "--fuzz" ]; then
  pkgs+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get (a second set-up side by side) may hold the dpkg lock: wait for it.
lock=(-o DPkg::Lock::Timeout=600)
echo "setup: installing ${missing[*]} (waits up to 10 minutes for the package lock)"
$SUDO apt-get "${lock[@]}" update -qq
$SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
