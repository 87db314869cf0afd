#!/usr/bin/env bash
# Installs the Debian packages the station needs to build, run and test.
# Only what is missing is installed; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtquickcontrols2-5-dev
  libqt5serialport5-dev qtconnectivity5-dev libqt5svg5-dev
  libqt5texttospeech5-dev qtmultimedia5-dev libqt5charts5-dev libqcustomplot-dev
  qtpositioning5-dev qtlocation5-dev libqt5opengl5-dev libqt5sql5-sqlite qml-module-qtcharts
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
  qml-module-qtquick-controls qml-module-qtquick-controls2 qml-module-qtquick-dialogs
  qml-module-qtgraphicaleffects qml-module-qtquick-templates2 qml-module-qt-labs-platform
  qml-module-qtqml-models2 qml-module-qttest qml-module-qtlocation qml-module-qtpositioning
  zlib1g-dev libssl-dev libgtest-dev libbenchmark-dev libsqlcipher-dev libquazip1-qt5-dev
  qtkeychain-qt5-dev openssl dbus-daemon gnome-keyring
  clang libclang-rt-14-dev
  python3 proj-bin
  xvfb xauth fonts-lato libgl1-mesa-dri
  ffmpeg
)

missing=()
# node and npm may come from another packaging of Node.js; only add Debian's when absent
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
