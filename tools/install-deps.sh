#!/usr/bin/env bash
# Installs what the build needs beyond a base Debian machine with a C++ toolchain: CMake,
# GoogleTest, CLI11, Nettle (SHA-256), SQLite, nlohmann-json, toml++ (scenario and management
# files), Google Benchmark (the step benchmarks) and clang (for the cross-compiler check and the
# fuzz targets). Installs nothing that is already there.
set -eu
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nettle/sha2.h ] || need+=(nettle-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/toml++/toml.h ] || need+=(libtomlplusplus-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${need[@]}"
fi
