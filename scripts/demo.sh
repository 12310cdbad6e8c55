#!/usr/bin/env bash
# Builds the setup and runs its console mode on a demo install folder, as a parent program would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset wine
cmake --build --preset wine
demo=build/demo
mkdir -p "$demo"
printf 'demo disc\n' > "$demo/disc.iso"
echo "--- GravelornSetup --prepare --out build/demo/install --game build/demo/disc.iso"
set +e
cmake/wine-run.sh build/GravelornSetup.exe --prepare --out "Z:$PWD/$demo/install" --game "Z:$PWD/$demo/disc.iso" | cat
echo "--- exit code ${PIPESTATUS[0]}"
