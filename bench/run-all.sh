#!/usr/bin/env bash
# Runs every benchmark and figures script; each prints its own figures.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
shopt -s nullglob
for script in bench/*.sh; do
    [ "$(basename "$script")" = run-all.sh ] && continue
    echo "== $script"
    bash "$script" "$build"
done
for exe in "$build"/bench/*_bench; do
    echo "== $exe"
    "$exe"
done
