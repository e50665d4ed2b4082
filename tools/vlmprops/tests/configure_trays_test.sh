#!/usr/bin/env bash
# The Configure page of a model that reports the paper in its trays, and that
# paper as the document's Paper Setting shows it and the next job prints on it.
# configure_trays_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
sheet() { props "$1" --sheet printer "${@:2}"; }

# 1. A model that reports the paper in its trays (a sibling of the sample
# with that switch on) shows the larger page: each tray with what the device
# reported for it, stored on OK. After the device's trays change, pointing
# the acquisition at it fills the list again from its answer.
sibling_source "$work/trays" 'Dlg_MediaType_DevStatus = Enable'
sibling_compile "$work/trays"
driver=$work/trays/driver
printf 'tab Configure\nok\n' >"$work/acquire.txt"
add_printer "$work/root-trays" "$device_json" "$work/dev-trays"
out=$(sheet "$work/root-trays" --script "$work/acquire.txt" --shots "$work/shots-trays")
grep -qx "result ok" <<<"$out" || fail "not stored:" "$out"
grep -qx "tray InTray2 size -1 orientation 2 type 256 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "the device's landscape tray 2 was not stored:" "$out"
grep -qx "tray InTray1 size -1 orientation 1 type 256 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "tray 1 not as the device reported it:" "$out"
expect_pictures "$work/shots-trays" 01-Configure
sed 's/"InTray1": \["MediaTypeList_Size_Unknown", "MediaTypeList_Portrait"/"InTray1": ["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape"/' \
  "$device_json" >"$work/trays-changed.json"
start_device "$work/trays-changed.json" "$work/dev-changed"
address=$(awk 'NR == 1 {print $NF}' "$work/dev-changed/ports")
printf 'tab Configure\nclick ctl::kAcquisitionSetting\nclick ctl::kAcqAddressDevice\ntype ctl::kAcqAddress %s\nok\npicture configure-trays-changed\nok\n' "$address" \
  >"$work/changed.txt"
out=$(sheet "$work/root-trays" --script "$work/changed.txt" --shots "$work/shots-trays")
grep -qx "tray InTray1 size -1 orientation 2 type 256 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "tray 1 did not follow the device:" "$out"
expect_pictures "$work/shots-trays" configure-trays-changed

# 2. On that model the document's Paper Setting shows the trays as the printer
# stored them; DevStatus Copy takes the thick paper the device reported in
# tray 2 as the document's paper of that tray, and a job from tray 2 prints on it.
sed 's/"InTray2": \["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape", ""/"InTray2": ["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape", "Thick1"/' \
  "$device_json" >"$work/trays-thick.json"
grep -q '"Thick1"' "$work/trays-thick.json" || fail "no tray media to change in the device description"
add_printer "$work/root-thick" "$work/trays-thick.json" "$work/dev-thick"
out=$(sheet "$work/root-thick" --script "$work/acquire.txt")
grep -qx "tray InTray2 size -1 orientation 2 type 258 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "the device's thick paper in tray 2 was not stored:" "$out"
printf 'tab Basics\nclick ctl::kPaperSettingButton\nclick ctl::kDevStatusCopy\npicture paper-setting-device\nok\nselect ctl::kInTray Tray 2\nok\n' >"$work/copy.txt"
out=$(props "$work/root-thick" --script "$work/copy.txt" --shots "$work/shots-copy")
grep -qx "PTInfoEach\[1\].nPaperType2 258" <<<"$out" || fail "DevStatus Copy did not take tray 2's paper:" "$out"
grep -q "^PTInfoEach\[0\].nPaperType2" <<<"$out" && fail "tray 1, reported without a type, changed:" "$out"
expect_pictures "$work/shots-copy" paper-setting-device
VLM_SYSROOT="$work/root-thick" "$build/bin/vlmprint" -d "$driver" -o "$work/thick.prn" "$source_dir/samples/pages10.job"
job_sets "$work/thick.prn" MEDIATYPE=THICK1 || fail "the job from tray 2 is not on thick paper"
