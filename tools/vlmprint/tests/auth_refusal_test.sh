#!/usr/bin/env bash
# When the device does not accept what the user gave at print start, the box
# says why (the device's own reason, or that it could not be reached) and
# then asks whether to try again, or, with no dialog to go back to, says that
# the job does not print; either way nothing reaches the printer.
# auth_refusal_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printf 'document Refused\nuser alice\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
again='Do you want to enter your authentication details again? If you choose No, the job is cancelled.'
right='registered user=alice password=alice-secret department=sales department-password=2468 ok'

# boxes ERR: the message boxes vlmprint reported in ERR, one line each, with
# the blanks at their ends cut.
boxes() { sed -n 's/^vlmprint: \(message box .*\|  .*\)$/\1/p' "$1" | sed 's/ *$//'; }

# One case on a device, printer and system root of its own, so the cases run
# at once: NAME|POPUP|DEVICE (up or down)|THE USER'S ANSWERS|BOX LINES (joined by ';').
refuse_case() {
  local name popup device answers lines dir a args=() expected
  IFS='|' read -r name popup device answers lines <<<"$1"
  dir=$work/$name
  mkdir -p "$dir"
  export VLM_SYSROOT=$dir/root
  start_device "$device_json" "$work/dev-$name"
  acquire "$dir/root" "$work/dev-$name"
  [ "$device" = up ] || stop_device "$work/dev-$name"
  for a in $answers; do args+=(-a "$a"); done
  if "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P PopupAuthenticDlg="$popup" -P VerifyAuthentic=1 \
    "${args[@]}" -o "$dir/job.prn" "$work/one.job" 2>"$dir/job.err"; then
    fail "$name: the job printed"
  fi
  [ ! -e "$dir/job.prn" ] || fail "$name: a refused job left output"
  expected=$(tr ';' '\n' <<<"$lines")
  [ "$(boxes "$dir/job.err")" = "$expected" ] ||
    fail "$name: the box read otherwise:" "$(cat "$dir/job.err")" "expected:" "$expected"
}

# name | popup | device | answers | the box as the user reads it
mapfile -t cases <<TABLE
password|1|up|registered user=alice password=wrong department=sales department-password=2468 ok box=no|message box [QX380-2 Series] answered No:;  The password is not correct.;  $again
account|1|up|registered user=bob password=bob department=sales department-password=2468 ok box=no|message box [QX380-2 Series] answered No:;  The user account is not valid.;  $again
no-device|1|down|$right box=no|message box [QX380-2 Series] answered No:;  Communication with the device failed.;  Check the printer's address.;  $again
no-popup|0|up|box=ok|message box [QX380-2 Series] answered OK:;  The user account is not valid.;  The job is not printed.
TABLE
in_parallel refuse_case "${cases[@]}"

# Wrong passwords an installer deployed for the user, the popup off and the
# device's check on: the box says why the job ends, and so does vlmprint's
# one line of status when nobody answers it.
export VLM_SYSROOT=$work/deployed/root
mkdir -p "$work/deployed"
start_device "$device_json" "$work/dev-deployed"
acquire "$VLM_SYSROOT" "$work/dev-deployed"
printf '[PersonalInfo]\r\nVLUserName=alice\r\nVLUserKey=wrong\r\nVLSectionName=sales\r\nVLSectionKey=2468\r\n' \
  >"$work/deployed/personal.ini"
"$build/bin/vlmsettings" --driver "$driver" personal "QX380-2 Series" "$work/deployed/personal.ini" >/dev/null ||
  fail "the personal settings were not stored"
deployed() {
  "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P PopupAuthenticDlg=0 -P VerifyAuthentic=1 "$@" \
    -o "$work/deployed/job.prn" "$work/one.job" 2>"$work/deployed/job.err"
}
if deployed; then fail "deployed: a wrong password printed the job"; fi
grep -qxF 'vlmprint: the job was cancelled before it printed: The password is not correct. The job is not printed.' \
  "$work/deployed/job.err" || fail "deployed: the job ended without a word:" "$(cat "$work/deployed/job.err")"
if deployed -a box=ok; then fail "deployed: a wrong password printed the job"; fi
[ "$(boxes "$work/deployed/job.err")" = $'message box [QX380-2 Series] answered OK:\n  The password is not correct.\n  The job is not printed.' ] ||
  fail "deployed: the box read otherwise:" "$(cat "$work/deployed/job.err")"
