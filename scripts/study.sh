#!/usr/bin/env bash
# The main job: builds psens and runs a design study that writes its plot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-release -j "$(nproc)"
out=${1:-study.png}
build-release/psens -e 'format long; [er, et] = disk_linear_field(1e5, 0.5e-3, 20e-6, 1e-3)'
