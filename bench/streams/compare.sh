#!/usr/bin/env bash
# Stream sizes of the driver against its peers, in one run:
#   1. the sample drawn page (page 1 of samples/demo.job), against the 250 KB goal;
#   2. a full-page grey photo (noisy and smooth), against Ghostscript's pxlmono
#      device given the same picture at the same place and resolution;
#   3. colour and grey photos with the JPEG setting (quality 75, 2x2 sampling),
#      against cjpeg -quality 75 of the same pixels.
# Usage: bench/streams/compare.sh [BUILD_DIR]   (default: build)
# Needs python3, ghostscript and libjpeg-turbo-progs (the peers are only run
# here, never by the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in python3 gs cjpeg; do
  command -v "$tool" > /dev/null || { echo "compare.sh: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VLM_SYSROOT="$work/sysroot"
mkdir -p "$VLM_SYSROOT"
vlmprint="$build/bin/vlmprint"
pxldump="$build/bin/pxldump"
sizes() { "$pxldump" "$1" | awk -f "$root/bench/streams/stream_sizes.awk"; }
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }

# 1. The drawn page.
cp "$root"/samples/* "$work/"
"$vlmprint" -o "$work/demo.prn" "$work/demo.job" > /dev/null
page=$(sizes "$work/demo.prn" | field page1)
echo "drawn page (samples/demo.job page 1): $page bytes; goal 256000 (250 KB): ratio $(ratio "$page" 256000)"

# 2. Full-page grey photos.
for noise in 4 0; do
  python3 "$root/bench/streams/photo.py" "$work" 1200 1600 "$noise" grey
  printf 'document Grey photo\nset nColorMode 1\nimage photo grey.png\npage\nstretch photo 300 300 4500 6300 coloroncolor\n' \
    > "$work/grey.job"
  "$vlmprint" -o "$work/grey.prn" "$work/grey.job" > /dev/null
  gs -q -sDEVICE=pxlmono -r600 -o "$work/grey.pxl" "$work/grey.ps"
  ours=$(sizes "$work/grey.prn"); peer=$(sizes "$work/grey.pxl")
  echo "grey photo 1200x1600 on A4, noise +-$noise: page $(echo "$ours" | field page1) vs Ghostscript" \
    "$(echo "$peer" | field page1): ratio $(ratio "$(echo "$ours" | field page1)" "$(echo "$peer" | field page1)");" \
    "image data $(echo "$ours" | field imagedata) vs $(echo "$peer" | field imagedata):" \
    "ratio $(ratio "$(echo "$ours" | field imagedata)" "$(echo "$peer" | field imagedata)")"
done

# 3. JPEG against cjpeg (images below 1024 pixels high are sent unreduced;
#    Photo (JPEG) takes JPEG for images 1,280 pixels wide and more): the
#    colour photo in a colour job, and in a grey job (the driver's grey copy;
#    cjpeg -grayscale of the same pixels).
jpegbytes() { "$pxldump" "$1" | awk '/ReadImage/ && /CompressMode=2/ { match($0, /<data [0-9]+>/); n += substr($0, RSTART + 6, RLENGTH - 7) } END { print n + 0 }'; }
python3 "$root/bench/streams/photo.py" "$work" 1400 1000 2 colour
for job in "colour 0" "grey 1"; do
  set -- $job
  printf 'document JPEG photo\nset nColorMode %s\nset nCompressMode 4\nset nJpegCompressRatio 75\nset nJpegSamplingRate 2\nimage photo colour.png\npage\ncopybits photo 300 300\n' \
    "$2" > "$work/jpeg.job"
  "$vlmprint" -o "$work/jpeg.prn" "$work/jpeg.job" > /dev/null
  ours=$(jpegbytes "$work/jpeg.prn")
  if [ "$1" = grey ]; then cjpeg -quality 75 -grayscale -outfile "$work/peer.jpg" "$work/colour.ppm"
  else cjpeg -quality 75 -outfile "$work/peer.jpg" "$work/colour.ppm"; fi
  peer=$(stat -c %s "$work/peer.jpg")
  echo "JPEG photo 1400x1000 in a $1 job: $ours bytes vs cjpeg -quality 75 $peer: ratio $(ratio "$ours" "$peer") (goal at most 1.10)"
done
