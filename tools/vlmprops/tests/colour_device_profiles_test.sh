#!/usr/bin/env bash
# Color Profile Management on a colour sibling that asks the device's own
# interface for its profiles: the profiles the simulated device stores are
# offered by kind (an RGB source profile on the RGB Colour tab, a CMYK printer
# profile on Simulation and Destination; one switched off never), Add All
# takes them into the user's list and OK writes the user's caches. A device
# that refuses the session leaves the lists empty and the dialog usable.
# colour_device_profiles_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"

# The sibling: Color Setting of type 1 with Manage Profiles, profiles from the
# device's interface, and the device's storage places as profile locations.
sibling_source "$work/sibling" 'Dlg_ColorSetting = TYPE1' 'ColorSetting_MngProf = Enable' \
  'ColorProfileSource = QuorAPI'
sed -i -e 's/^entry Prof_Location records option_record default=Prof_Host$/entry Prof_Location records option_record default=Prof_HDD/' \
  -e 's/^  row key=Prof_Host text="On this computer" id=1 note=HOST$/  row key=Prof_HDD text="Hard disk" id=1 note=HDD/' \
  -e 's/^  row key=Prof_Device text="On the printer" id=2 note=DEVICE$/  row key=Prof_Flash text="Flash ROM" id=2 note=FLASH/' \
  "$work/sibling/source/lists.vpds"
grep -q 'key=Prof_Flash' "$work/sibling/source/lists.vpds" || fail "the locations were not changed"
sibling_compile "$work/sibling"
driver=$work/sibling/driver

# The sample's device without a login, storing three profiles.
profiles='[{"state": "On", "name": "Office RGB", "file": "OFFICE.ICC", "storage": "DownloadHdd", "class": "Mntr", "space": "RGB"}, {"state": "On", "name": "Press", "file": "PRESS.ICC", "storage": "DownloadFlashRom", "class": "Prtr", "space": "CMYK"}, {"state": "Off", "name": "Old", "file": "OLD.ICC", "storage": "DownloadHdd", "class": "Scnr", "space": "RGB"}]'
sed -e 's/"auth": {"type": "Device"/"auth": {"type": "None", "account_only": true/' \
    -e 's/"account_track": "Password"/"account_track": "None"/' \
    -e "s/\"profiles\": \[\]/\"profiles\": $profiles/" \
    "$device_json" >"$work/device.json"
grep -q 'OFFICE.ICC' "$work/device.json" || fail "the profiles were not put in"

# The user's caches of the printer, as the registry holds them.
stored() { find "$1" -type f -exec grep -l -a "$2" {} + 2>/dev/null | head -1; }

# 1. The device's profiles offered by kind and taken over with Add All.
add_printer "$work/root" "$work/device.json" "$work/dev-ok"
cat >"$work/take.txt" <<'SCRIPT'
tab Quality
select ctl::kColorMatch Custom
click ctl::kColorDetailButton
click ctl::kManageProfilesButton
picture profile-management-device
click ctl::kProfAddAll
tab Simulation
picture profile-management-device-simulation
click ctl::kProfAddAll
ok
ok
ok
SCRIPT
out=$(props "$work/root" --script "$work/take.txt" --shots "$work/shots")
grep -qx "result ok" <<<"$out" || fail "not stored:" "$out"
grep -q "^message" <<<"$out" && fail "the fetch showed a message:" "$out"
[ -n "$(stored "$work/root" RGBSc0)" ] || fail "no RGB source profile was stored"
[ -n "$(stored "$work/root" ICCSm0)" ] || fail "no simulation profile was stored"
[ -z "$(stored "$work/root" RGBSc1)" ] || fail "a profile switched off was stored"
expect_pictures "$work/shots" profile-management-device profile-management-device-simulation
grep -q "fileinfo" "$work/dev-ok/requests" || fail "the device was not asked:" "$(cat "$work/dev-ok/requests")"
stop_device "$work/dev-ok"

# 2. A device that refuses: nothing offered, the dialog still closes with OK
# and stores an empty list.
export VLMDRVXO_TIMEOUT_MS=400
with_fault "$work/device.json" "$work/refuse.json" '"refuse": true'
add_printer "$work/root-refuse" "$work/refuse.json" "$work/dev-refuse"
printf 'tab Quality\nselect ctl::kColorMatch Custom\nclick ctl::kColorDetailButton\nanswer ok\nclick ctl::kManageProfilesButton\npicture profile-management-refused\nok\nok\nok\n' >"$work/refused.txt"
out=$(props "$work/root-refuse" --script "$work/refused.txt" --shots "$work/shots")
grep -qx "result ok" <<<"$out" || fail "refused: not stored:" "$out"
[ -z "$(stored "$work/root-refuse" RGBSc0)" ] || fail "refused: a profile was stored"
exit 0
