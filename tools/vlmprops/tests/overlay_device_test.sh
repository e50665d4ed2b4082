#!/usr/bin/env bash
# The device's own overlays on the Stamp page, from the simulated device of a
# printer that needs no login: "Print with device form" fetches the device's
# list quietly, Device Overlay offers its overlays by name, and the front's
# overlay chosen there with its density is stored on OK. "Get Device
# Information" under every fault of the device ends in its message and
# Cancel stores nothing.
# overlay_device_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"

# The sample's device without authentication or account tracking, holding
# two overlays (one named with a comma). The sheet's user is the public user,
# who has nothing to log in with: such a device lists its overlays without a
# login.
overlays='[{"number": 1, "name": "Letterhead", "paper": "A4", "orientation": "Lef", "colour": "Black"}, {"number": 7, "name": "Seal, red", "paper": "A5", "orientation": "Sef"}]'
sed -e 's/"auth": {"type": "Device"/"auth": {"type": "None"/' \
    -e 's/"account_track": "Password"/"account_track": "None"/' \
    -e "s/\"overlays\": \[[^]]*\]/\"overlays\": $overlays/" \
    "$device_json" >"$work/device.json"
grep -q 'Seal, red' "$work/device.json" || fail "the overlays were not replaced"

# 1. The device's overlays listed in the slot list, sorted by paper (A4, A5,
# then the empty slots); the front's choice stored.
add_printer "$work/root" "$work/device.json" "$work/dev-ok"
cat >"$work/choose.txt" <<'SCRIPT'
tab Overlay
select ctl::kOverlayModeList Print with device form
click ctl::kOverlayDeviceInfoButton
click ctl::kDevOvlFrontChoose
column ctl::kDevOvlFileList 2
select ctl::kDevOvlFileList 7
picture device-overlay-slots
ok
type ctl::kDevOvlFrontDensity 80
picture device-overlay
ok
picture overlay-group-device
ok
SCRIPT
out=$(props "$work/root" --script "$work/choose.txt" --shots "$work/shots")
for line in "result ok" "nOverlay_Switch_op 3" "DevOvlInfo.DevOvlSurface.nDevOvlNo 7" \
            "DevOvlInfo.DevOvlSurface.nDevOvlDensity 80"; do
  expect "$line" "$out"
done
grep -q "^message" <<<"$out" && fail "the quiet fetch showed a message:" "$out"
grep -q "$(printf '\tlogin\t')" "$work/dev-ok/requests" && fail "the public user logged in:" "$(cat "$work/dev-ok/requests")"
expect_pictures "$work/shots" device-overlay-slots device-overlay overlay-group-device
stop_device "$work/dev-ok"

# 2. Every fault of the device: "Get Device Information" reports it; Cancel
# leaves the stored settings alone.
export VLMDRVXO_TIMEOUT_MS=400
printf 'tab Overlay\nselect ctl::kOverlayModeList Print with device form\nclick ctl::kOverlayDeviceInfoButton\nanswer ok\nclick ctl::kDevOvlFetch\ncancel\ncancel\n' \
  >"$work/refresh.txt"
# Each fault on a device, printer and system root of its own: all at once.
fetch_under() {  # FAULT
  local name out
  name=$(tr -cd 'a-z' <<<"$1")
  with_fault "$work/device.json" "$work/$name.json" "$1"
  add_printer "$work/root-$name" "$work/$name.json" "$work/dev-$name"
  out=$(props "$work/root-$name" --script "$work/refresh.txt")
  grep -qx "result cancel" <<<"$out" || fail "$name: not cancelled:" "$out"
  grep -q "^message warning ok: ." <<<"$out" || fail "$name: no warning:" "$out"
  if grep -q "^DevOvlInfo\|^nOverlay_Switch_op" <<<"$out"; then fail "$name: settings changed:" "$out"; fi
  stop_device "$work/dev-$name"
}
in_parallel fetch_under '"refuse": true' '"slow_ms": 1500' '"garbage": true' '"drop": true'
exit 0
