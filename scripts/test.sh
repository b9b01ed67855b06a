#!/usr/bin/env bash
# Sets up, builds and runs every test; first compiles the files whose code differs under a
# sanitizer with the sanitizers' flags (scripts/sanitize.sh --compile).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
./scripts/sanitize.sh --compile build
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 300
