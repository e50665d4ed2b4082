#!/usr/bin/env bash
# Writes the link order of the functions a one-page job runs: vlmprint
# printing a blank page and the sample's drawn page (samples/demo.job page 1)
# under callgrind, every function of the driver libraries, the platform
# library and vlmprint that ran, one symbol a line: first those the blank
# page runs, then those only the drawn page adds. Linked first (lld's
# symbol ordering), they share a few pages of code instead of being spread
# over every page of the libraries, and a job that draws nothing stays on
# the first of those pages. After the functions come the read-only data
# objects the blank page reads in the driver libraries (found by
# datatrace.c), which lld lays out first in the same way.
# Usage: bench/jobcost/order.sh [BUILD_DIR] [OUT]
# (OUT defaults to cmake/job_functions.order; needs valgrind and a C compiler.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/cmake/job_functions.order}
command -v valgrind > /dev/null || { echo "order.sh: valgrind is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/* "$work/"
printf 'document Blank\npage\n' > "$work/blank.job"
awk '/^page/ { if (++pages == 2) exit } { print }' "$root/samples/demo.job" > "$work/drawn.job"
mkdir -p "$work/root"
# The printer is installed by a first run, which a job's own path leaves out.
VLM_SYSROOT="$work/root" "$build/bin/vlmprint" -o "$work/warm.prn" "$work/blank.job" > /dev/null
for job in blank drawn; do
  VLM_SYSROOT="$work/root" valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/$job.cg" \
    "$build/bin/vlmprint" -o "$work/$job.prn" "$work/$job.job" > /dev/null
done
# callgrind names an object or function in full the first time ("fn=(7) name")
# and by its number after that ("fn=(7)").
functions() {
  awk '
  function named(kind, line,   id, rest) {
    id = line; sub(/^[a-z]+=\(/, "", id); sub(/\).*$/, "", id)
    rest = line; sub(/^[a-z]+=\([0-9]+\) ?/, "", rest)
    if (rest != "") names[kind, id] = rest
    return names[kind, id]
  }
  FNR == 1 { delete names }
  /^c?ob=/ { o = named("ob", $0); if ($0 ~ /^ob=/) object = o; next }
  /^cfn=/ { named("fn", $0); next }
  /^fn=/ {
    f = named("fn", $0); sub(/\047[0-9]+$/, "", f)  # a recursion level (a quote and a digit) is the same function
    if (object ~ /\/(driver\/[^\/]*\.DLL|lib\/libvlmplat\.so|bin\/vlmprint)$/ && f !~ /^0x|[ (]/) print f
  }' "$@"
}
functions "$work/blank.cg" | LC_ALL=C sort -u > "$work/blank.list"
functions "$work/drawn.cg" | LC_ALL=C sort -u > "$work/drawn.list"
# The start-up code every library and program runs when it is loaded (the C
# runtime's, which callgrind does not name as the object's own) goes first:
# left unordered it would land right after the job's code, on a page of its own.
# The read-only data the blank page reads: each traced read's offset into
# its library, named by the data symbol that holds it (constants without a
# symbol of their own, the merged literal texts, cannot be placed).
libraries="VLMDRVXU.DLL VLMDRVXC.DLL VLMDRVXX.DLL VLMDRVXD.DLL"
cc -shared -fPIC -O2 -o "$work/datatrace.so" "$root/bench/jobcost/datatrace.c" -ldl
VLM_SYSROOT="$work/root" VLM_DATATRACE="$libraries" VLM_DATATRACE_OUT="$work/reads" LD_PRELOAD="$work/datatrace.so" \
  "$build/bin/vlmprint" -o "$work/traced.prn" "$work/blank.job" > /dev/null
: > "$work/data.list"
for library in $libraries; do
  nm -S -t d --defined-only "$build/driver/$library" | awk '$3 ~ /^[rR]$/ { print $1 + 0, $2 + 0, $4 }' |
    sort -n > "$work/symbols"
  awk -v lib="$library" '$1 == lib { print $2 + 0 }' "$work/reads" | sort -n -u > "$work/offsets"
  # Both lists in address order: one sweep names each offset.
  awk 'NR == FNR { at[NR] = $1; end[NR] = $1 + $2; name[NR] = $3; n = NR; next }
       { while (i < n && end[i + 1] <= $1) i++
         if (i < n && at[i + 1] <= $1 && !seen[name[i + 1]]++) print name[i + 1] }' \
    "$work/symbols" "$work/offsets" >> "$work/data.list"
done
{
  printf '%s\n' _start deregister_tm_clones register_tm_clones __do_global_dtors_aux frame_dummy
  cat "$work/blank.list"
  LC_ALL=C comm -13 "$work/blank.list" "$work/drawn.list"
  awk '!seen[$0]++' "$work/data.list"
} > "$out"
echo "order.sh: $(($(wc -l < "$out") - $(wc -l < "$work/data.list"))) functions and $(wc -l < "$work/data.list") data objects to $out"
