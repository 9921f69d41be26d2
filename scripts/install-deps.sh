#!/usr/bin/env bash
# Installs what building and testing the door needs (CMake, g++ and clang++,
# clang-tidy, clang-format, make, GoogleTest and GoogleMock, pkg-config,
# Python 3 for the board-like tests; zlib; dpkg-dev and lintian for the Debian package and its test;
# libFuzzer for the fuzz targets; libsodium-dev for the league's signatures; tzdata, the time zone the reproducible package test builds in) with
# apt-get, and only what is missing.
# Does nothing when everything is there.
set -euo pipefail

missing=()
have_command() { command -v "$1" >/dev/null 2>&1; }
have_package() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have_command cmake || missing+=(cmake)
have_command g++ || missing+=(g++)
have_command clang++ || missing+=(clang)
# libFuzzer: clang++ must link a fuzz target.
if ! have_command clang++ ||
   ! printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(' \
       'const unsigned char*, unsigned long) { return 0; }' |
     clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  missing+=(libclang-rt-dev)
fi
have_command clang-tidy || missing+=(clang-tidy)
have_command clang-format || missing+=(clang-format)
have_command make || missing+=(make)
have_command pkg-config || missing+=(pkg-config)
have_command python3 || missing+=(python3)
# The Debian package, on Debian-like systems only.
if have_command dpkg-deb; then
  have_command dpkg-buildflags || missing+=(dpkg-dev)
  have_command lintian || missing+=(lintian)
  have_command dh || missing+=(debhelper)  # which builds the package
fi
if have_command dpkg-query; then
  have_package libgtest-dev || missing+=(libgtest-dev)
  have_package libgmock-dev || missing+=(libgmock-dev)
  # The time zone the second build of the reproducible package test runs in.
  have_package tzdata || missing+=(tzdata)
  # The league's signatures (its static archive is linked in).
  have_package libsodium-dev || missing+=(libsodium-dev)
  # zlib, linked in statically: the CRC-32 of the league's TIC files.
  have_package zlib1g-dev || missing+=(zlib1g-dev)
  # The mailer that carries the league's packets in its end-to-end test.
  have_package binkd || missing+=(binkd)
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi
if ! have_command apt-get; then
  echo "missing: ${missing[*]} (install them with your package manager)" >&2
  exit 1
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
