#!/usr/bin/env bash
# The Stamp page's device lists from the simulated printer, for a user who
# logs in to the device with stored credentials and a printer that acquires
# its device's information automatically: switching the header/footer on
# fetches the device's settings quietly and lists them as "*name"; the
# tabbed copy-protect editor (on a sibling whose device draws the copy
# protect) lists the device's registered strings when it opens. Under every
# fault of the device the quiet fetch tells the user nothing and the lists
# keep their own names; the editors' Refresh reports the fault, and Cancel
# leaves the system root as it was.
# stamp_device_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printer=guarded

# A device that asks for a login: its second header/footer setting is in use,
# its third string slot registered.
cat >"$work/device.json" <<'JSON'
{"printers": [
  {"name": "guarded", "model": "QX450-2", "check": {"secure": 1}, "auth": {"type": "Device"},
   "accounts": [{"user": "alice", "password": "alice-secret"}],
   "options": {"OpMachine": "QX450-2", "OpHDD": "EnaOpHDD"},
   "header_footer": [{"state": "Off", "name": "Unused"},
                     {"state": "On", "name": "Board", "header": "Board minutes", "footer": "Internal"}],
   "copy_protect": [{"slot": 3, "registered": 1, "name": "SECRET"}]}]}
JSON

# A printer on the device's port as the printers folder adds it, a user with
# stored credentials (the authentication popup of the Basics page opens when
# the job is not spooled as EMF, which the printer sheet turns off first).
printf 'tab Settings\nclick ctl::kEmfSpool\nok\n' >"$work/raw.txt"
printf 'tab Basics\nclick ctl::kAuthenticationButton\ntype ctl::kAttestUserName alice\ntype ctl::kAttestUserPassword alice-secret\nok\nok\n' >"$work/login.txt"
add_user_printer() {  # ROOT DESCRIPTION STATE
  add_printer "$@"
  props "$1" --sheet printer --script "$work/raw.txt" >/dev/null
  props "$1" --sheet preferences --script "$work/login.txt" >/dev/null
}

# 1. The device's rows: "*Board" chosen on the page and stored. The sample's
# printer shares nothing with the sibling's, so it runs beside the rest.
device_rows() {
  add_user_printer "$work/root" "$work/device.json" "$work/dev-ok"
  cat >"$work/rows.txt" <<'SCRIPT'
tab Overlay
click ctl::kHeaderFooterCheck
select ctl::kHeaderFooterList *Board
picture stamp-device-rows
click ctl::kHeaderFooterSetting
picture header-footer-device
ok
ok
SCRIPT
  local out line
  out=$(props "$work/root" --script "$work/rows.txt" --shots "$work/shots-rows")
  for line in "result ok" "bHeadFooter 1" "nHFE_DevSetting 2"; do expect "$line" "$out"; done
  if grep -q "^message" <<<"$out"; then fail "the quiet fetch showed a message:" "$out"; fi
  expect_pictures "$work/shots-rows" stamp-device-rows header-footer-device
  stop_device "$work/dev-ok"
}
device_rows &
rows=$!

# The sibling: CopyProtect Enable with the tabbed editor, and the header/footer
# editor that shows the device's settings and refreshes them.
sibling=$work/sibling
sibling_source "$sibling" 'CopyProtect = Enable' 'CopyProtect_DlgType = TYPE1' 'HeaderFooter_DlgType = TYPE1'
sibling_compile "$sibling"

# On the sibling: the tabbed copy-protect editor lists the device's string
# when it opens; the header/footer editor shows the device's settings.
driver=$sibling/driver
add_user_printer "$work/root-sibling" "$work/device.json" "$work/dev-sibling"
cat >"$work/strings.txt" <<'SCRIPT'
tab Overlay
click ctl::kCopyProtectCheck
click ctl::kCopyProtectSetting
select ctl::kCopyProtectString *SECRET
picture copy-protect-device-strings
ok
click ctl::kHeaderFooterCheck
click ctl::kHeaderFooterSetting
select ctl::kHFDeviceSettingList *Board
picture header-footer-device-details
ok
ok
SCRIPT
out=$(props "$work/root-sibling" --script "$work/strings.txt" --shots "$work/shots")
for line in "result ok" "bCopyProtect 1" "bHeadFooter 1" "nHFE_DevSetting 2"; do expect "$line" "$out"; done
grep -q "^message" <<<"$out" && fail "the quiet fetch showed a message:" "$out"
expect_pictures "$work/shots" copy-protect-device-strings header-footer-device-details

# 2. Every fault of the device, met by the sibling's printer on its port: the
# quiet fetches tell the user nothing and the lists keep their own names; each
# editor's Refresh reports the fault; Cancel leaves the system root as it was.
# (The header/footer stored on in step 1 is switched off and on again.)
export VLMDRVXO_TIMEOUT_MS=400
cat >"$work/fault.txt" <<'SCRIPT'
tab Overlay
click ctl::kHeaderFooterCheck
click ctl::kHeaderFooterCheck
select ctl::kHeaderFooterList Device setting 2
click ctl::kHeaderFooterSetting
answer ok
click ctl::kHFRefreshButton
select ctl::kHFDeviceSettingList Device setting 2
cancel
click ctl::kCopyProtectSetting
select ctl::kCopyProtectString Device string 3
answer ok
click ctl::kCPRefreshButton
cancel
cancel
SCRIPT
port=$(awk '$1 == "guarded" {sub(/.*:/, "", $NF); print $NF}' "$work/dev-sibling/ports")
stop_device "$work/dev-sibling"
before=$(digest "$work/root-sibling")
# fault | the messages, in order (the two Refreshes warn that the device could
# not be reached). The simulator oversizes only its list answers (middle
# server, file and MIB lists), not the header/footer or copy-protect ones, so
# an oversized answer is not a fault of these lists; the session tests cover
# answers over the size limit.
while IFS='|' read -r fault messages; do
  name=$(tr -cd 'a-z' <<<"$fault")
  with_fault "$work/device.json" "$work/$name.json" "$fault" "\"port\": $port"
  # Nothing listening on the port is the refusal.
  [ "$name" = refusetrue ] || start_device "$work/$name.json" "$work/dev-sibling"
  out=$(props "$work/root-sibling" --script "$work/fault.txt") ||
    fail "$name: the script failed:" "$out"
  grep -qx "result cancel" <<<"$out" || fail "$name: not cancelled:" "$out"
  shown=$(grep '^message' <<<"$out" | cut -d' ' -f2 | paste -sd' ')
  [ "$shown" = "$messages" ] || fail "$name: messages '$shown', not '$messages':" "$out"
  [ "$(digest "$work/root-sibling")" = "$before" ] || fail "$name: the system root changed"
  stop_device "$work/dev-sibling"
done <<'TABLE'
"refuse": true|warning warning
"slow_ms": 1500|warning warning
"garbage": true|warning warning
"drop": true|warning warning
TABLE
wait "$rows" || fail "the device's rows on the sample failed"
exit 0
