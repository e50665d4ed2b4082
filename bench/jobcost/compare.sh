#!/usr/bin/env bash
# A one-page job's whole-process cost against another build's, in one run:
# vlmprint printing a blank page, the sample's drawn page (samples/demo.job
# page 1) and that page's vector drawing alone (without its images and
# gradients), each build in turn (A B B A ...), each run's peak memory and
# processor time read from the kernel's accounting of the finished child
# (wait4, by this build's bin/jobcost_run). Prints the medians and their
# ratios (this build over the other).
# Usage: bench/jobcost/compare.sh OTHER_BUILD_DIR [BUILD_DIR] [ROUNDS] [PRINTS]
# (BUILD_DIR defaults to build; build both as Release for figures.) PRINTS
# is how many prints each build's system root has made before the measured
# runs (default 1: the first installs the printer, and every later run opens
# the log the earlier ones left); 0 measures every run on a new system root
# of its own, which that run sets up and installs the printer on.
# The runs are made without address-space randomisation where setarch can
# turn it off: with it, where the libraries and the heap land against the
# kernel's 64 KiB windows of mapped file pages moves one build's peak by
# up to 200 KiB from run to run, more than the builds differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
other=$(cd "$1" && pwd)
build=$(cd "${2:-$root/build}" && pwd)
rounds=${3:-10}
prints=${4:-1}
[[ $prints =~ ^[0-9]+$ ]] || { echo "compare.sh: PRINTS must be a number" >&2; exit 2; }
runner="$build/bin/jobcost_run"
fixed=()
if setarch -R true 2> /dev/null; then fixed=(setarch -R); fi
[ -x "$runner" ] || { echo "compare.sh: $runner is missing (build the jobcost_run target)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/* "$work/"
printf 'document Blank\npage\n' > "$work/blank.job"
awk '/^page/ { if (++pages == 2) exit } { print }' "$root/samples/demo.job" > "$work/drawn.job"
awk '$1 !~ /^(image|gradient|copybits|stretch|stretchrop|bitblt)$/' "$work/drawn.job" > "$work/vector.job"
mkdir -p "$work/root-a" "$work/root-b"

# One run: peak KiB and processor seconds.
run() {  # run SIDE BUILD JOB
  if ((prints == 0)); then rm -rf "$work/root-$1"; mkdir "$work/root-$1"; fi
  VLM_SYSROOT="$work/root-$1" "${fixed[@]}" "$runner" "$2/bin/vlmprint" -o "$work/$1.prn" "$work/$3.job" 2> "$work/time" > /dev/null
  tail -n 1 "$work/time" | awk '{ printf "%d %.6f\n", $1, $2 + $3 }' 
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

((${#fixed[@]})) || echo "setarch -R is not available: each build's peak varies from run to run by up to 200 KiB"
if ((prints == 0)); then echo "every run on a new system root"
else echo "runs on system roots that printed before ($prints print(s) before the first run, then each run's own)"; fi
for job in blank vector drawn; do
  for ((i = 0; i < prints; i++)); do  # the roots' earlier prints (the first installs the printer)
    run a "$build" "$job" > /dev/null; run b "$other" "$job" > /dev/null
  done
  : > "$work/a"; : > "$work/b"
  for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then run a "$build" "$job" >> "$work/a"; run b "$other" "$job" >> "$work/b"
    else run b "$other" "$job" >> "$work/b"; run a "$build" "$job" >> "$work/a"; fi
  done
  am=$(cut -d' ' -f1 "$work/a" | median); bm=$(cut -d' ' -f1 "$work/b" | median)
  ac=$(cut -d' ' -f2 "$work/a" | median); bc=$(cut -d' ' -f2 "$work/b" | median)
  awk -v j="$job" -v am="$am" -v bm="$bm" -v ac="$ac" -v bc="$bc" -v n="$rounds" 'BEGIN {
    printf "%s page, median of %d runs each: peak %d KiB vs %d KiB (ratio %.3f); cpu %.4f s vs %.4f s (ratio %.3f)\n",
      j, n, am, bm, am / bm, ac, bc, (bc > 0 ? ac / bc : 0) }'
done
