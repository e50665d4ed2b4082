#!/usr/bin/env bash
# The Configure page of the printer sheet against the simulated device: the
# options the device reports are shown and stored on OK; with the automatic
# acquisition off a change the model's rules refuse changes nothing.
# (configure_faults_test.sh and configure_trays_test.sh hold the rest of the
# page, each a test of its own so that they run beside this one.)
# configure_page_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
sheet() { props "$1" --sheet printer "${@:2}"; }

# 1. Acquire and store: the page shows the device's options and OK keeps them.
add_printer "$work/root" "$device_json" "$work/dev-ok"
printf 'tab Configure\nok\n' >"$work/acquire.txt"
out=$(sheet "$work/root" --script "$work/acquire.txt" --shots "$work/shots")
for line in "result ok" "option OpFinisher OpSaddleFinisher" "option OpPaperFeeder OpPaperFeeder2Tray" \
            "option DevUserAuthentication DevUserAuthentic_Engin"; do
  expect "$line" "$out"
done
expect_pictures "$work/shots" 01-Configure

# 2. Automatic acquisition off, then the user's choices: the finisher can be
# removed; the saddle finisher without the A3 unit is refused and nothing of
# it is stored.
cat >"$work/choose.txt" <<'SCRIPT'
tab Configure
click ctl::kAcquisitionSetting
click ctl::kAcqAuto
ok
select ctl::kDeviceOptionList Finisher
select ctl::kOptionValueCombo None
select ctl::kDeviceOptionList A3 paper unit
select ctl::kOptionValueCombo Not installed
select ctl::kDeviceOptionList Finisher
answer ok
select ctl::kOptionValueCombo Saddle-stitch finisher
ok
SCRIPT
out=$(sheet "$work/root" --script "$work/choose.txt" --shots "$work/shots-choose")
grep -qx "result ok" <<<"$out" || fail "not stored:" "$out"
grep -qx "option OpA3Unit DisOpA3Unit" <<<"$out" || fail "the A3 unit was not removed:" "$out"
grep -qx "option OpFinisher OpSaddleFinisher" <<<"$out" && fail "the refused finisher was stored:" "$out"
grep -qx "option OpFinisher NoneOpFinisher" <<<"$out" || fail "the finisher choice was lost:" "$out"
grep -q "^message warning" <<<"$out" || fail "no warning for the refused finisher:" "$out"
stop_device "$work/dev-ok"
