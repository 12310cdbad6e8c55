#!/usr/bin/env bash
# Fresh machine to test results: dependencies, the cross-build, then every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset wine
cmake --build --preset wine
ctest --preset wine
