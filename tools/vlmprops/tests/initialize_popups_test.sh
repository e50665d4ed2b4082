#!/usr/bin/env bash
# The Initialize page added to the printing preferences by a host, as an
# application adds a page of its own: its Attestation, Department and Email
# Setting popups opened from their buttons, typed into and confirmed; OK
# stores them (passwords only enciphered), and the next job carries them in
# its header, the passwords enciphered for the device. A popup left with
# Cancel changes nothing.
# initialize_popups_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
mkdir -p "$work/shots"
export VLM_SYSROOT=$work/root
start_device "$device_json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
initialize() { props "$work/root" --add-page Prc_DocInitializeProc=tpl::kInitialize "$@"; }

# Cancel in each popup after typing, then Cancel of the sheet: every file of
# the system root stays as it was.
cat >"$work/cancel.txt" <<'SCRIPT'
tab Initialize
click ctl::kUserAuthCheck
click ctl::kUserAuthButton
click ctl::kAttestRecordUser
type ctl::kAttestUserName mallory
type ctl::kAttestUserPassword never-stored
cancel
click ctl::kAccountTrackCheck
click ctl::kAccountTrackButton
type ctl::kDeptName nobody
cancel
click ctl::kEmailNotify
click ctl::kEmailSettingButton
type ctl::kMailAddress mallory@example.com
cancel
cancel
SCRIPT
# The first sheet makes what any sheet makes once (the device's answers,
# the stores' lock); the root is compared from there.
printf 'cancel\n' >"$work/close.txt"
initialize --script "$work/close.txt" >/dev/null
before=$(digest "$work/root")
out=$(initialize --script "$work/cancel.txt")
expect "result cancel" "$out"
[ "$(digest "$work/root")" = "$before" ] || fail "Cancel changed the system root"

# The popups confirmed: the settings as stored.
cat >"$work/set.txt" <<'SCRIPT'
tab Initialize
click ctl::kUserAuthCheck
click ctl::kUserAuthButton
click ctl::kAttestRecordUser
type ctl::kAttestUserName alice
type ctl::kAttestUserPassword alice-secret
picture 158-Attestation_Setting
ok
click ctl::kAccountTrackCheck
click ctl::kAccountTrackButton
type ctl::kDeptName sales
type ctl::kDeptPassword 2468
picture 160-Department_Setting
ok
click ctl::kEmailNotify
click ctl::kEmailSettingButton
type ctl::kMailAddress alice@example.com
picture 159-Email_Setting
ok
ok
SCRIPT
out=$(initialize --script "$work/set.txt" --shots "$work/shots")
expect "result ok" "$out"
expect "internal nUserType 1" "$out"
expect 'internal szAuthUserName "alice"' "$out"
expect "internal szAuthUserPass (changed)" "$out"
expect 'internal szDeptName "sales"' "$out"
expect "internal szDeptPass (changed)" "$out"
expect 'internal szEmailAddress "alice@example.com"' "$out"
refuse alice-secret "$out"
if grep -rqaF alice-secret "$work/root"; then fail "the password is stored in clear"; fi
expect_pictures "$work/shots" 158-Attestation_Setting 159-Email_Setting 160-Department_Setting
ls "$work/shots"/*-Initialize.png >/dev/null || fail "no picture of the Initialize page"

# The next job: what the user set, in the header where the device expects it.
printf 'document Initialized\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
# The printer as it comes spools jobs as EMF: the stored credentials reach the
# header whether the application's context prints the pages or the spooler's
# plays them back.
for mode in application --playback; do
  "$build/bin/vlmprint" -d "$build/driver" ${mode/application/} -o "$work/emf.prn" "$work/one.job" \
    2>"$work/emf.err" || fail "vlmprint $mode: $(cat "$work/emf.err")"
  for setting in 'USERAUTH=ON' 'AUTHUSER="alice"' 'AUTHPASSWORD="[0-9A-F]\{32\}"' 'DEPARTMENT="sales"'; do
    job_sets "$work/emf.prn" "$setting" || fail "$mode: no '@PJL SET $setting' in the EMF-spooled job"
  done
done
"$build/bin/vlmprint" -d "$build/driver" -P EMFSpool=0 -P PopupAuthenticDlg=0 -P VerifyAuthentic=0 \
  -o "$work/job.prn" "$work/one.job" 2>"$work/job.err" || fail "vlmprint: $(cat "$work/job.err")"
for setting in 'AUTHUSER="alice"' 'AUTHPASSWORD="[0-9A-F]\{32\}"' 'DEPARTMENT="sales"' \
               'DEPARTMENTPASSWORD="[0-9A-F]\{32\}"' 'NOTIFYADDRESS="alice@example.com"'; do
  job_sets "$work/job.prn" "$setting" || fail "no '@PJL SET $setting' in the job"
done
if grep -qaF alice-secret "$work/job.prn"; then fail "the job carries the password in clear"; fi
