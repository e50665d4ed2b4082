#!/usr/bin/env bash
# Writes the link order of the functions a one-page job runs: vlmprint
# printing a blank page, the sample's drawn page (samples/demo.job page 1)
# and that page's vector drawing alone (without its images and gradients)
# under callgrind, every function of the driver libraries, the platform
# library and vlmprint that ran, one symbol a line: first those the blank
# page runs, then those the vector drawing adds, then those only the drawn
# page's images and gradients add, and last those only the first print on a
# new system root adds (the printer's installation, once a root: placed
# between the others, its pages would sit between every later job's).
# Linked first (lld's symbol ordering), they share a few pages of code
# instead of being spread over every page of the libraries, and a job that
# draws nothing stays on the first of those pages. After the functions come
# the data objects the blank page reads or writes in the driver libraries,
# read-only or writable (found by datatrace.c), then those the vector drawing
# adds and those only the first print adds, which lld lays out first in the
# same way: a table a job fills in shares its pages with the other tables the
# job fills, not with the dialogs' tables it never touches.
# Each compiler makes its own copies of functions (g++'s .part, .isra and
# .constprop clones) and inlines other functions: given several builds (a
# g++ and a clang release build), the list holds the functions each of them
# runs, so that a build of either compiler finds its own job in it.
# Usage: bench/jobcost/order.sh [-o OUT] [BUILD_DIR ...]
# (BUILD_DIR defaults to build, OUT to cmake/job_functions.order; needs
# valgrind and a C compiler.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/cmake/job_functions.order
if [ "${1:-}" = -o ]; then
  [ $# -ge 2 ] || { echo "order.sh: -o needs a file" >&2; exit 2; }
  out=$2
  shift 2
fi
[ $# -gt 0 ] || set -- "$root/build"
builds=()
for dir in "$@"; do
  [ -x "$dir/bin/vlmprint" ] || { echo "order.sh: $dir/bin/vlmprint is missing" >&2; exit 2; }
  builds+=("$(cd "$dir" && pwd)")
done
command -v valgrind > /dev/null || { echo "order.sh: valgrind is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/* "$work/"
printf 'document Blank\npage\n' > "$work/blank.job"
awk '/^page/ { if (++pages == 2) exit } { print }' "$root/samples/demo.job" > "$work/drawn.job"
awk '$1 !~ /^(image|gradient|copybits|stretch|stretchrop|bitblt)$/' "$work/drawn.job" > "$work/vector.job"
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
# The data a traced run reads or writes: each access's offset into its
# library, named by the data symbol that holds it (constants without a symbol
# of their own, the merged literal texts, cannot be placed).
libraries="VLMDRVXU.DLL VLMDRVXC.DLL VLMDRVXX.DLL VLMDRVXD.DLL"
cc -shared -fPIC -O2 -o "$work/datatrace.so" "$root/bench/jobcost/datatrace.c" -ldl
data() {  # data BUILD READS
  for library in $libraries; do
    nm -S -t d --defined-only "$1/driver/$library" | awk '$3 ~ /^[rRdDbB]$/ { print $1 + 0, $2 + 0, $4 }' |
      sort -n > "$work/symbols"
    awk -v lib="$library" '$1 == lib { print $2 + 0 }' "$2" | sort -n -u > "$work/offsets"
    # Both lists in address order: one sweep names each offset.
    awk 'NR == FNR { at[NR] = $1; end[NR] = $1 + $2; name[NR] = $3; n = NR; next }
         { while (i < n && end[i + 1] <= $1) i++
           if (i < n && at[i + 1] <= $1 && !seen[name[i + 1]]++) print name[i + 1] }' \
      "$work/symbols" "$work/offsets"
  done
}
: > "$work/blank.all"; : > "$work/first.all"; : > "$work/vector.all"; : > "$work/drawn.all"
: > "$work/data.blank"; : > "$work/data.first"; : > "$work/data.vector"
n=0
for build in "${builds[@]}"; do
  n=$((n + 1))
  mkdir -p "$work/first$n" "$work/root$n" "$work/traced$n"
  # The first print on a new root also installs the printer.
  VLM_SYSROOT="$work/first$n" valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/first$n.cg" \
    "$build/bin/vlmprint" -o "$work/first.prn" "$work/blank.job" > /dev/null
  functions "$work/first$n.cg" >> "$work/first.all"
  VLM_SYSROOT="$work/root$n" "$build/bin/vlmprint" -o "$work/warm.prn" "$work/blank.job" > /dev/null
  for job in blank vector drawn; do
    VLM_SYSROOT="$work/root$n" valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/$job$n.cg" \
      "$build/bin/vlmprint" -o "$work/$job.prn" "$work/$job.job" > /dev/null
    functions "$work/$job$n.cg" >> "$work/$job.all"
  done
  for run in first blank vector; do
    job=blank
    [ "$run" = vector ] && job=vector
    VLM_SYSROOT="$work/traced$n" VLM_DATATRACE="$libraries" VLM_DATATRACE_OUT="$work/reads.$run$n" \
      LD_PRELOAD="$work/datatrace.so" "$build/bin/vlmprint" -o "$work/traced.prn" "$work/$job.job" > /dev/null
    data "$build" "$work/reads.$run$n" >> "$work/data.$run"
  done
done
for list in blank first vector drawn; do LC_ALL=C sort -u "$work/$list.all" > "$work/$list.list"; done
# The start-up code every library and program runs when it is loaded (the C
# runtime's, which callgrind does not name as the object's own) goes first:
# left unordered it would land right after the job's code, on a page of its own.
{
  printf '%s\n' _start deregister_tm_clones register_tm_clones __do_global_dtors_aux frame_dummy
  cat "$work/blank.list"
  LC_ALL=C comm -13 "$work/blank.list" "$work/vector.list"
  LC_ALL=C sort -u "$work/blank.list" "$work/vector.list" | LC_ALL=C comm -13 - "$work/drawn.list"
  LC_ALL=C sort -u "$work/blank.list" "$work/vector.list" "$work/drawn.list" | LC_ALL=C comm -13 - "$work/first.list"
} > "$work/functions.list"
awk '!seen[$0]++' "$work/data.blank" "$work/data.vector" "$work/data.first" > "$work/data.list"
cat "$work/functions.list" "$work/data.list" > "$out"
echo "order.sh: $(wc -l < "$work/functions.list") functions and $(wc -l < "$work/data.list") data objects to $out"
