#!/usr/bin/env bash
# The Configure page's Refresh under every fault of the simulated device: it
# ends in its message and stores nothing new.
# configure_faults_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
sheet() { props "$1" --sheet printer "${@:2}"; }

# A slow device only has to be slower than the requests' time-out.
export VLMDRVXO_TIMEOUT_MS=400
printf 'ok\n' >"$work/ok.txt"
printf 'tab Configure\nanswer yes\nanswer ok\nanswer ok\nclick ctl::kRefreshOptions\nok\n' >"$work/refresh.txt"
# A refresh on the device of DESCRIPTION, with its own printer and system
# root (so the cases run at once): it ends in its warning and stores nothing.
refresh_on() {  # NAME DESCRIPTION
  local before out
  add_printer "$work/root-$1" "$2" "$work/dev-$1"
  # What the sheet's opening takes from the device is stored with OK.
  before=$(sheet "$work/root-$1" --script "$work/ok.txt" | grep '^option ' || true)
  local asked
  asked=$(requests "$work/dev-$1")
  out=$(sheet "$work/root-$1" --script "$work/refresh.txt")
  grep -q "^message warning ok: ." <<<"$out" || fail "$1: no warning:" "$out"
  # Its lines read whole: none ends in an empty piece before the next.
  refuse "  / " "$out"
  [ "$(grep '^option ' <<<"$out" || true)" = "$before" ] || fail "$1: the options changed:" "$out" "before:" "$before"
  # A device that leaves a request unanswered is asked nothing more in that
  # query: the sheet's opening, the page's acquisition and the Refresh ask once each.
  if [ "$1" = slowms ]; then
    sleep 0.2
    asked=$(($(requests "$work/dev-$1") - asked))
    [ "$asked" -le 3 ] || fail "$1: the sheet asked a silent device $asked times"
  fi
  stop_device "$work/dev-$1"
}
# requests STATE: the requests the device of STATE received so far.
requests() { awk -F'\t' '{n += $3} END {print n + 0}' "$1/requests" 2>/dev/null || echo 0; }
refresh_under() {  # FAULT
  local name
  name=$(tr -cd 'a-z' <<<"$1")
  with_fault "$device_json" "$work/$name.json" "$1"
  refresh_on "$name" "$work/$name.json"
}
in_parallel refresh_under '"refuse": true' '"slow_ms": 1500' '"garbage": true' '"flood_bytes": 5000000' '"drop": true'
# A device whose option texts cannot be read whole (a direction mark before
# each) answers, but with nothing the driver may show or store.
sed '/"options"/,/}/ s/: "\([A-Za-z0-9-]*\)"/: "\\u200e\1"/g' "$device_json" >"$work/spoilt.json"
grep -qF '\u200eOpSaddleFinisher' "$work/spoilt.json" || fail "no direction mark put into $work/spoilt.json"
refresh_on spoilt "$work/spoilt.json"
