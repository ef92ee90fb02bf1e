#!/usr/bin/env bash
# Draws the application icon from the logo: PNG images of every size and the ICO that the
# executable carries (icon group 32512), every image stored as 32-bit PNG.
#   tools/make-icons.sh   (writes icons/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logo="$root/page/public/ornil.svg"
out="$root/icons"
mkdir -p "$out"

sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" -f png -o "$out/${size}x${size}.png" "$logo"
done

ico_images=()
for size in 16 24 32 48 64 256; do
  ico_images+=("--raw=$out/${size}x${size}.png")
done
icotool -c -o "$out/icon.ico" "${ico_images[@]}"
