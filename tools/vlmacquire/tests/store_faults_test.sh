#!/usr/bin/env bash
# An acquisition is stored whole or not at all: pointing a printer at its
# device's new address with a full disk or a failing device at each write
# of the run either fails (exit 1) naming the cause and leaves the printer
# as it was, or succeeds whole; never a printer moved without its options
# or with its printer-wide block half written.
# store_faults_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
start_device "$device_json" "$work/dev-old"
start_device "$device_json" "$work/dev-new"
line=$(head -n 1 "$work/dev-new/ports")
acquire "$work/base" "$work/dev-old" || fail "the printer was not set up"
# move ROOT [ENV...]: vlmacquire points the printer at the new device (with
# $flags: --initialize, or nothing).
move() {
  env "${@:2}" "$build/bin/vlmacquire" --sysroot "$1" --driver "$driver" \
    --certificate "$work/dev-new/${line% *}.pem" ${flags:+"$flags"} "${line##* }"
}
# state ROOT: the printer's port and its printer data.
state() {
  sqlite3 -readonly "$1/registry.db" "SELECT port FROM printers; SELECT name, hex(data) FROM printer_data ORDER BY name"
}
before=$(state "$work/base")

# at N KIND WORDS: the move with write N failing as KIND.
at() {
  local n=$1 kind=$2 words=$3 root=$work/fault-$1-$2 status=0 err
  cp -a "$work/base" "$root"
  err=$(move "$root" VLM_WRITE_FAULT="$n:$kind" 2>&1 >/dev/null) || status=$?
  case "$status:$(state "$root")" in
    "0:$after") ;;
    "1:$before") grep -qF "$words" <<<"$err" || fail "${flags:-plain} write $n ($kind): the cause is not named:" "$err" ;;
    *) fail "${flags:-plain} write $n ($kind): exit $status and a printer neither as it was nor moved whole:" "$err" \
      "$(diff <(echo "$before") <(state "$root"))" ;;
  esac
  rm -rf "$root"
}
for flags in "" --initialize; do
  rm -rf "$work/clean" "$work/count.txt"
  cp -a "$work/base" "$work/clean"
  move "$work/clean" VLM_WRITE_FAULT=count VLM_WRITE_FAULT_REPORT="$work/count.txt" >/dev/null ||
    fail "${flags:-plain}: the clean move failed"
  after=$(state "$work/clean")
  [ "$after" != "$before" ] || fail "${flags:-plain}: the clean move changed nothing"
  writes=$(awk '/^writes/ {print $2}' "$work/count.txt")
  [ "${writes:-0}" -gt 0 ] || fail "${flags:-plain}: no writes counted:" "$(cat "$work/count.txt")"
  for n in $(seq 1 "$writes"); do
    at "$n" ENOSPC "disk full"
    at "$n" EIO "I/O error"
  done
done
