#!/usr/bin/env bash
# An acquisition is stored whole in its two steps: pointing a printer at its
# device's new address with a full disk or a failing device at each write
# of the run either fails (exit 1) naming the cause and leaves the printer as
# it was, or set up on the new port (the certificate named, the device's
# address kept) with every other value as it was (the device's answers, or
# the initialisation, not stored), or succeeds whole; never a printer moved
# without its certificate or with its printer-wide block half written.
# store_faults_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
start_device "$device_json" "$work/dev-old"
# The device at the new address has no finisher: its answers change the block.
sed 's/"OpFinisher": "OpSaddleFinisher"/"OpFinisher": "NoneOpFinisher"/' "$device_json" >"$work/new.json"
start_device "$work/new.json" "$work/dev-new"
line=$(head -n 1 "$work/dev-new/ports")
acquire "$work/base" "$work/dev-old" || fail "the printer was not set up"
# move ROOT [ENV...]: vlmacquire points the printer at the new device (with
# $flags: --initialize, or nothing).
move() {
  env "${@:2}" "$build/bin/vlmacquire" --sysroot "$1" --driver "$driver" \
    --certificate "$work/dev-new/${line% *}.pem" ${flags:+"$flags"} "${line##* }"
}
# setup ROOT: the printer's port, the certificate it names and the device's
# address it keeps; rest ROOT: its other printer data (its printer-wide block
# among them).
setup() {
  sqlite3 -readonly "$1/registry.db" "SELECT port FROM printers;
    SELECT name, hex(data) FROM printer_data WHERE name IN ('DeviceCertificate', 'IPAddress') ORDER BY name"
}
rest() {
  sqlite3 -readonly "$1/registry.db" "SELECT name, hex(data) FROM printer_data
    WHERE name NOT IN ('DeviceCertificate', 'IPAddress') ORDER BY name"
}
state() { printf '%s\n--\n%s\n' "$(setup "$1")" "$(rest "$1")"; }
before=$(state "$work/base")
before_rest=$(rest "$work/base")

# at N KIND WORDS: the move with write N failing as KIND; counts in $failed
# the kinds of failure met (before: the set-up failed; set-up: what followed).
at() {
  local n=$1 kind=$2 words=$3 root=$work/fault-$1-$2 status=0 err
  cp -a "$work/base" "$root"
  err=$(move "$root" VLM_WRITE_FAULT="$n:$kind" 2>&1 >/dev/null) || status=$?
  case "$status:$(state "$root")" in
    "0:$after") ;;
    "1:$before" | "1:$set_up")
      grep -qF "$words" <<<"$err" || fail "${flags:-plain} write $n ($kind): the cause is not named:" "$err"
      if [ "$(state "$root")" = "$before" ]; then failed+=" before"; else failed+=" set-up"; fi ;;
    *) fail "${flags:-plain} write $n ($kind): exit $status and a printer neither as it was, nor set up on its" \
      "new port as it was, nor moved whole:" "$err" "$(diff <(echo "$before") <(state "$root"))" ;;
  esac
  rm -rf "$root"
}
for flags in "" --initialize; do
  rm -rf "$work/clean" "$work/count.txt"
  cp -a "$work/base" "$work/clean"
  move "$work/clean" VLM_WRITE_FAULT=count VLM_WRITE_FAULT_REPORT="$work/count.txt" >/dev/null ||
    fail "${flags:-plain}: the clean move failed"
  after=$(state "$work/clean")
  set_up=$(printf '%s\n--\n%s\n' "$(setup "$work/clean")" "$before_rest")
  [ "$(rest "$work/clean")" != "$before_rest" ] || fail "${flags:-plain}: the clean move stored nothing of the device"
  [ "$set_up" != "$before" ] || fail "${flags:-plain}: the clean move did not set the printer up anew"
  writes=$(awk '/^writes/ {print $2}' "$work/count.txt")
  [ "${writes:-0}" -gt 0 ] || fail "${flags:-plain}: no writes counted:" "$(cat "$work/count.txt")"
  failed=
  for n in $(seq 1 "$writes"); do
    at "$n" ENOSPC "disk full"
    at "$n" EIO "I/O error"
  done
  # Both steps were swept.
  if ! grep -qw before <<<"$failed" || ! grep -qw set-up <<<"$failed"; then
    fail "${flags:-plain}: the sweep did not fail both steps:$failed"
  fi
done
