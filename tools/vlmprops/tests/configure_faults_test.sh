#!/usr/bin/env bash
# The Configure page's Refresh under every fault of the simulated device: it
# ends in its message and stores nothing new.
# configure_faults_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
sheet() { props "$1" --sheet printer "${@:2}"; }

# A slow device only has to be slower than the requests' time-out.
export VLMDRVXO_TIMEOUT_MS=400
printf 'tab Configure\nanswer yes\nanswer ok\nanswer ok\nclick ctl::kRefreshOptions\nok\n' >"$work/refresh.txt"
# One fault: its own device, printer and system root, so the faults run at once.
refresh_under() {  # FAULT
  local name before out
  name=$(tr -cd 'a-z' <<<"$1")
  with_fault "$device_json" "$work/$name.json" "$1"
  add_printer "$work/root-$name" "$work/$name.json" "$work/dev-$name"
  before=$(sheet "$work/root-$name" | grep '^option ' || true)
  out=$(sheet "$work/root-$name" --script "$work/refresh.txt")
  grep -q "^message warning ok: ." <<<"$out" || fail "$name: no warning:" "$out"
  [ "$(grep '^option ' <<<"$out" || true)" = "$before" ] || fail "$name: the options changed:" "$out" "before:" "$before"
  stop_device "$work/dev-$name"
}
in_parallel refresh_under '"refuse": true' '"slow_ms": 1500' '"garbage": true' '"flood_bytes": 5000000' '"drop": true'
