#!/usr/bin/env bash
# The Configure page of the printer sheet against the simulated device: the
# options the device reports are shown and stored on OK; with the automatic
# acquisition off a change the model's rules refuse changes nothing; the
# refresh under every device fault ends in its message and stores nothing new.
# configure_page_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "$1"; shift; printf '%s\n' "$@"; exit 1; }
driver=$build/driver
props() { "$build/bin/vlmprops" --sysroot "$1" --driver "$driver" --sheet printer "${@:2}"; }
device_json=$source_dir/models/qx380-2/device.json

# A printer on the device's port, as the printers folder adds it.
add_printer() {  # ROOT DESCRIPTION STATE
  mkdir -p "$1"
  "$source_dir/scripts/device" start "$2" "$3" "$build"
  # The device serves its sessions over TLS with a certificate made at start.
  local certificate
  certificate=$(find "$3" -maxdepth 1 -name '*.pem' | head -1)
  "$build/bin/vlmacquire" --sysroot "$1" --driver "$driver" ${certificate:+--certificate "$certificate"} \
    "$(awk 'NR == 1 {print $NF}' "$3/ports")" >/dev/null || true
}
trap 'for s in "$work"/dev-*; do "$source_dir/scripts/device" stop "$s"; done' EXIT

# 1. Acquire and store: the page shows the device's options and OK keeps them.
add_printer "$work/root" "$device_json" "$work/dev-ok"
printf 'tab Configure\nok\n' >"$work/acquire.txt"
out=$(props "$work/root" --script "$work/acquire.txt" --shots "$work/shots")
for expect in "result ok" "option OpFinisher OpSaddleFinisher" "option OpPaperFeeder OpPaperFeeder2Tray" \
              "option DevUserAuthentication DevUserAuthentic_Engin"; do
  grep -qx "$expect" <<<"$out" || fail "missing '$expect' in:" "$out"
done
[ -s "$work/shots/01-Configure.png" ] || fail "no picture of the Configure page"

# 2. Automatic acquisition off, then the user's choices: the finisher can be
# removed; the saddle finisher without the A3 unit is refused and nothing of
# it is stored.
cat >"$work/choose.txt" <<'SCRIPT'
tab Configure
click 1858
click 1851
ok
select 1078 Finisher
select 1081 None
select 1078 A3 paper unit
select 1081 Not installed
select 1078 Finisher
answer ok
select 1081 Saddle-stitch finisher
ok
SCRIPT
out=$(props "$work/root" --script "$work/choose.txt" --shots "$work/shots-choose")
grep -qx "result ok" <<<"$out" || fail "not stored:" "$out"
grep -qx "option OpA3Unit DisOpA3Unit" <<<"$out" || fail "the A3 unit was not removed:" "$out"
grep -qx "option OpFinisher OpSaddleFinisher" <<<"$out" && fail "the refused finisher was stored:" "$out"
grep -qx "option OpFinisher NoneOpFinisher" <<<"$out" || fail "the finisher choice was lost:" "$out"
grep -q "^message warning" <<<"$out" || fail "no warning for the refused finisher:" "$out"
"$source_dir/scripts/device" stop "$work/dev-ok"

# 3. Every fault of the device: Refresh reports it, OK stores nothing new.
export VLMDRVXO_TIMEOUT_MS=400
printf 'tab Configure\nanswer yes\nanswer ok\nanswer ok\nclick 1062\nok\n' >"$work/refresh.txt"
for fault in '"refuse": true' '"slow_ms": 1500' '"garbage": true' '"flood_bytes": 5000000' '"drop": true'; do
  name=$(tr -cd 'a-z' <<<"$fault")
  sed "s/\"model\": \"QX450-2\",/\"model\": \"QX450-2\", \"faults\": {$fault},/" "$device_json" >"$work/$name.json"
  add_printer "$work/root-$name" "$work/$name.json" "$work/dev-$name"
  before=$(props "$work/root-$name" | grep '^option ' || true)
  out=$(props "$work/root-$name" --script "$work/refresh.txt")
  grep -q "^message warning ok: ." <<<"$out" || fail "$name: no warning:" "$out"
  [ "$(grep '^option ' <<<"$out" || true)" = "$before" ] || fail "$name: the options changed:" "$out" "before:" "$before"
  "$source_dir/scripts/device" stop "$work/dev-$name"
done

# 4. A model that reports the paper in its trays (a sibling of the sample
# with that switch on) shows the larger page: each tray with what the device
# reported for it, stored on OK. After the device's trays change, pointing
# the acquisition at it fills the list again from its answer.
unset VLMDRVXO_TIMEOUT_MS
sibling=$work/trays
mkdir -p "$sibling/source" "$sibling/driver"
cp "$source_dir"/models/qx380-2/*.vpds "$sibling/source/"
sed -i 's/^\( *Dlg_MediaType_DevStatus = \)Disable$/\1Enable/' "$sibling/source/switches.vpds"
grep -q '^ *Dlg_MediaType_DevStatus = Enable$' "$sibling/source/switches.vpds" || fail "no tray switch to change"
find "$build/driver" -maxdepth 1 -type f -exec cp {} "$sibling/driver/" \;
"$build/bin/vpdc" "$sibling/source/model.vpds" -o "$sibling/driver/VLMDRVXD.VPD" >/dev/null
driver=$sibling/driver
add_printer "$work/root-trays" "$device_json" "$work/dev-trays"
out=$(props "$work/root-trays" --script "$work/acquire.txt" --shots "$work/shots-trays")
grep -qx "result ok" <<<"$out" || fail "not stored:" "$out"
grep -qx "tray InTray2 size -1 orientation 2 type 256 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "the device's landscape tray 2 was not stored:" "$out"
grep -qx "tray InTray1 size -1 orientation 1 type 256 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "tray 1 not as the device reported it:" "$out"
[ -s "$work/shots-trays/01-Configure.png" ] || fail "no picture of the larger Configure page"
sed 's/"InTray1": \["MediaTypeList_Size_Unknown", "MediaTypeList_Portrait"/"InTray1": ["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape"/' \
  "$device_json" >"$work/trays-changed.json"
"$source_dir/scripts/device" start "$work/trays-changed.json" "$work/dev-changed" "$build"
address=$(awk 'NR == 1 {print $NF}' "$work/dev-changed/ports")
printf 'tab Configure\nclick 1858\nclick 1855\ntype 1857 %s\nok\npicture configure-trays-changed\nok\n' "$address" \
  >"$work/changed.txt"
out=$(props "$work/root-trays" --script "$work/changed.txt" --shots "$work/shots-trays")
grep -qx "tray InTray1 size -1 orientation 2 type 256 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "tray 1 did not follow the device:" "$out"
[ -s "$work/shots-trays/configure-trays-changed.png" ] || fail "no picture after the change"

# 5. On that model the document's Paper Setting shows the trays as the printer
# stored them; DevStatus Copy takes the thick paper the device reported in
# tray 2 as the document's paper of that tray, and a job from tray 2 prints on it.
sed 's/"InTray2": \["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape", ""/"InTray2": ["MediaTypeList_Size_Unknown", "MediaTypeList_Landscape", "Thick1"/' \
  "$device_json" >"$work/trays-thick.json"
grep -q '"Thick1"' "$work/trays-thick.json" || fail "no tray media to change in the device description"
add_printer "$work/root-thick" "$work/trays-thick.json" "$work/dev-thick"
out=$(props "$work/root-thick" --script "$work/acquire.txt")
grep -qx "tray InTray2 size -1 orientation 2 type 258 weight 257 colour 257 hole 0" <<<"$out" ||
  fail "the device's thick paper in tray 2 was not stored:" "$out"
printf 'tab Basics\nclick 1287\nclick 1899\npicture paper-setting-device\nok\nselect 1006 Tray 2\nok\n' >"$work/copy.txt"
out=$("$build/bin/vlmprops" --sysroot "$work/root-thick" --driver "$driver" --script "$work/copy.txt" --shots "$work/shots-copy")
grep -qx "PTInfoEach\[1\].nPaperType2 258" <<<"$out" || fail "DevStatus Copy did not take tray 2's paper:" "$out"
grep -q "^PTInfoEach\[0\].nPaperType2" <<<"$out" && fail "tray 1, reported without a type, changed:" "$out"
[ -s "$work/shots-copy/paper-setting-device.png" ] || fail "no picture of Paper Setting"
VLM_SYSROOT="$work/root-thick" "$build/bin/vlmprint" -d "$driver" -o "$work/thick.prn" "$source_dir/samples/pages10.job"
grep -aq '@PJL SET MEDIATYPE=THICK1' "$work/thick.prn" || fail "the job from tray 2 is not on thick paper"
