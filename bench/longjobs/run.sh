#!/usr/bin/env bash
# Long jobs through vlmprint: the drawn first page of the sample job printed
# as jobs of 1, 100, 1000 and 10000 pages (time per page and peak memory
# against the 1-page job), and a job on a system root whose spool folder
# holds 20000 spool files left by earlier jobs (time against an empty one).
# Whole-process figures from /usr/bin/time; the median of RUNS runs each.
#
#   bench/longjobs/run.sh [BUILD_DIR] [RUNS]     (a Release build: build-rel)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-rel}
runs=${2:-3}
vlmprint=$build/bin/vlmprint
[ -x "$vlmprint" ] || { echo "no $vlmprint: build the vlmprint target first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/*.png "$work/"

# The sample job up to its second page line, with COUNT pages of the first.
job() {
  awk -v n="$1" '/^page/ { if (seen++) exit; print "page " n; next } { print }' "$root/samples/demo.job" \
    > "$work/job$1.job"
}

# Median wall seconds and peak resident kilobytes of RUNS runs: "SECONDS KB".
measure() {
  local sysroot=$1 jobfile=$2 start end
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    VLM_SYSROOT=$sysroot /usr/bin/time -f "%M" -o "$work/time" "$vlmprint" -o "$work/out.prn" "$jobfile" > /dev/null
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
  done | sort -n | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }'
}

echo "pages  seconds  s/page      peak KB  time/page ratio  peak ratio"
echo "                                     (against 100 pages)  (against 1 page)"
base_page="" base_peak=""
for pages in 1 100 1000 10000; do
  job "$pages"
  mkdir -p "$work/root$pages"
  measure "$work/root$pages" "$work/job$pages.job" > /dev/null  # the printer is added on the first run
  read -r secs peak < <(measure "$work/root$pages" "$work/job$pages.job")
  per=$(awk -v s="$secs" -v p="$pages" 'BEGIN { printf "%.5f", s / p }')
  # A 1-page job is mostly the process's start: time per page is compared from 100 pages on.
  [ -n "$base_peak" ] || base_peak=$peak
  [ "$pages" != 100 ] || base_page=$per
  [ -n "$base_page" ] || base_page=$per
  awk -v n="$pages" -v s="$secs" -v per="$per" -v k="$peak" -v bp="$base_page" -v bk="$base_peak" \
    'BEGIN { printf "%5d  %7.2f  %7.5f  %11d  %15.3f  %10.2f\n", n, s, per, k, per / bp, k / bk }'
done
if [ "$(ls "$work/root1/Spool" 2>/dev/null | wc -l)" != 0 ]; then
  echo "spool files left behind in the 1-page root: $(ls "$work/root1/Spool" | wc -l)"
fi

# A root with 20000 spool files of earlier jobs against an empty one.
job 1
mkdir -p "$work/empty" "$work/full/Spool"
measure "$work/empty" "$work/job1.job" > /dev/null
measure "$work/full" "$work/job1.job" > /dev/null
(cd "$work/full/Spool" && seq -f "%05g.SPL" 1 20000 | xargs touch)
read -r first _ < <(runs=1 measure "$work/full" "$work/job1.job")
read -r empty _ < <(measure "$work/empty" "$work/job1.job")
read -r full _ < <(measure "$work/full" "$work/job1.job")
awk -v e="$empty" -v f="$full" -v first="$first" \
  'BEGIN { printf "1 page, 20000 old spool files: %.3f s (first job after they appeared %.3f s), none: %.3f s, ratio %.2f\n", f, first, e, f / e }'
