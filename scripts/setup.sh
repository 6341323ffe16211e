#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Run as root on Debian 12.
set -euo pipefail
pkgs=(g++ cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libeigen3-dev
      libqhull-dev libnanoflann-dev nlohmann-json3-dev clang-format locales python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# A decimal-comma locale, for the tests that show number texts do not follow the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
