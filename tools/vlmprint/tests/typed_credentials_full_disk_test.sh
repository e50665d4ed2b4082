#!/usr/bin/env bash
# A department typed at print time for a job spooled as EMF, on a disk that
# fills at one write of the job after another: the spooler prints the pages
# on a DC of its own, which learns what the user typed only from what the
# application's DC kept for it. Whichever write fails, the job prints with
# the typed department or fails with one line naming the full disk; it never
# prints as another department, nor says what failed only by its number.
# typed_credentials_full_disk_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printf 'document report\npage\n' >"$work/one.job"
printf 'department=sales\nok\n' >"$work/answers"
# print ROOT [VARIABLE=VALUE...]: the job on ROOT, its output ROOT.prn.
print() {
  env VLM_SYSROOT="$1" "${@:2}" "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P PopupAuthenticDlg=1 --playback \
    --answers "$work/answers" -o "$1.prn" "$work/one.job"
}
"$build/bin/vlmprint" --sysroot "$work/root" -d "$driver" -o "$work/first.prn" "$work/one.job" >/dev/null
cp -a "$work/root" "$work/counted"
print "$work/counted" VLM_WRITE_FAULT=count VLM_WRITE_FAULT_REPORT="$work/writes" >/dev/null
job_sets "$work/counted.prn" 'DEPARTMENT="sales"' || fail "the typed department was not printed"
writes=$(awk '/^writes/ {print $2}' "$work/writes")
[ "${writes:-0}" -gt 0 ] || fail "no writes counted:" "$(cat "$work/writes")"
one() {
  local root=$work/root.$1
  cp -a "$work/root" "$root"
  if print "$root" "VLM_WRITE_FAULT=$1:ENOSPC" >"$root.out" 2>&1; then
    job_sets "$root.prn" 'DEPARTMENT="sales"' || fail "write $1 failing, the job printed another department:" \
      "$(grep -a '^@PJL SET DEPARTMENT' "$root.prn")"
  else
    [ ! -e "$root.prn" ] || fail "write $1 failing, a failed job left output"
    grep -q '^vlmprint: .*: disk full' "$root.out" || fail "write $1 failing, the line names no full disk:" \
      "$(cat "$root.out")"
  fi
}
for first in $(seq 1 8 "$writes"); do in_parallel one $(seq "$first" $((first + 7 < writes ? first + 7 : writes))); done
# The writes of what the application's DC keeps for the spooler are among
# them.
grep -l 'cannot be kept for the spooler' "$work"/root.*.out >/dev/null ||
  fail "no job was refused for the typed credentials it could not keep"
