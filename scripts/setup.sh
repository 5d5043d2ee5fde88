#!/usr/bin/env bash
# Installs whatever the build and the tests need and is not there yet.
# Safe to run again: it only installs missing Debian packages and runs
# `npm ci` when the interface's lock file changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libspdlog-dev libfmt-dev libre2-dev libicu-dev libmd4c-dev libmd4c-html0-dev
  libpoppler-cpp-dev poppler-utils libcairo2-dev libpango1.0-dev libvips-dev
  libssl-dev libsodium-dev libbrotli-dev brotli
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-16 libclang-rt-16-dev lld
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libx11-dev
  ffmpeg espeak-ng lsof procps psmisc iproute2 util-linux xvfb xauth minisign
  fontconfig fonts-dejavu-core fonts-liberation2 fonts-noto-color-emoji
  chromium nodejs npm
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui cmark cmark-gfm
)

missing=()
for p in "${packages[@]}"; do
  # nodejs/npm may come from elsewhere on this image; a working binary is enough.
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    echo "setup: installing the interface's npm packages"
    (cd ui && npm ci --no-audit --no-fund)
    cp ui/package-lock.json "$stamp"
  fi
fi
