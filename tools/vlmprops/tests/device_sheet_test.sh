#!/usr/bin/env bash
# The printer sheet of a printer on the network asks its simulated device when
# it opens and stores the installed options the device reported with OK
# (Cancel stores nothing it fetched).
# device_sheet_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
start_device "$device_json" "$work/dev-ok"
# Adds the printer on the device's port (its own acquisition is not stored).
acquire "$work/root" "$work/dev-ok"
out=$(props "$work/root" --sheet printer --shots "$work/shots")
for line in "option OpFinisher OpSaddleFinisher" "option OpPaperFeeder OpPaperFeeder2Tray" \
            "option DevUserAuthentication DevUserAuthentic_Engin"; do
  expect "$line" "$out"
done
# A device that does not answer: the sheet still opens, nothing is stored.
stop_device "$work/dev-ok"
acquire "$work/root2" "$work/dev-ok" || true
quiet=$(props "$work/root2" --sheet printer)
grep -q "^result " <<<"$quiet"
if grep -q "^option OpFinisher OpSaddleFinisher" <<<"$quiet"; then fail "options from nowhere:" "$quiet"; fi

# The device changed since the printer was set up (its finisher taken off):
# what the sheet's opening took from it is stored with OK, never with Cancel.
sed 's/"check": {"secure": 1}/"check": {"secure": 0}/' "$device_json" >"$work/plain.json"
start_device "$work/plain.json" "$work/dev-plain"
acquire "$work/root3" "$work/dev-plain"
line=$(head -n 1 "$work/dev-plain/ports")
stop_device "$work/dev-plain"
sed "s/\"OpFinisher\": \"OpSaddleFinisher\"/\"OpFinisher\": \"NoneOpFinisher\"/; s/\"model\": \"QX450-2\",/& \"port\": ${line##*:},/" \
  "$work/plain.json" >"$work/changed.json"
start_device "$work/changed.json" "$work/dev-plain"
printf 'cancel\n' >"$work/cancel.txt"
printf 'ok\n' >"$work/ok.txt"
out=$(props "$work/root3" --sheet printer --script "$work/cancel.txt")
expect "option OpFinisher OpSaddleFinisher" "$out"
out=$(props "$work/root3" --sheet printer --script "$work/ok.txt")
expect "option OpFinisher NoneOpFinisher" "$out"
