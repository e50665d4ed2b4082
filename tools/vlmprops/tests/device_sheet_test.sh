#!/usr/bin/env bash
# The printer sheet of a printer on the network asks its simulated device when
# it opens and stores the installed options the device reported.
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
