#!/usr/bin/env bash
# Takes every screenshot of tools/screenshots.sh twice, once through OpenGL and once through
# Qt Quick's software renderer, and prints how far the two pictures of each screen differ.
# Usage: tools/compare-renderers.sh [build dir] [out dir]   (defaults: build, renderers)
# Leaves out/opengl/*.png, out/software/*.png and out/difference/*.png (the differing pixels).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-renderers}
mkdir -p "$out/difference"

# Qt's own variables pick the renderer; nothing else changes between the two runs.
QSG_RHI_BACKEND=opengl bash tools/screenshots.sh "$build" "$out/opengl" >/dev/null
QT_QUICK_BACKEND=software bash tools/screenshots.sh "$build" "$out/software" >/dev/null

printf '%-28s %12s %12s %10s\n' screen "pixels>0" "pixels>10%" "RMSE"
for gl in "$out"/opengl/*.png; do
    name=$(basename "$gl" .png)
    software="$out/software/$name.png"
    [ -f "$software" ] || { echo "$name: no software picture" >&2; continue; }
    total=$(identify -format '%[fx:w*h]' "$gl")
    any=$(compare -metric AE "$gl" "$software" "$out/difference/$name.png" 2>&1 || true)
    large=$(compare -metric AE -fuzz 10% "$gl" "$software" null: 2>&1 || true)
    rmse=$(compare -metric RMSE "$gl" "$software" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
    printf '%-28s %5s (%4.1f%%) %5s (%4.1f%%) %10s\n' "$name" "$any" \
        "$(awk "BEGIN{print 100*$any/$total}")" "$large" "$(awk "BEGIN{print 100*$large/$total}")" \
        "$rmse"
done
