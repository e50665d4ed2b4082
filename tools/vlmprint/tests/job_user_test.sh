#!/usr/bin/env bash
# A job acts for the user its file names: the credentials an installer
# deployed for the user who runs the tools reach that user's jobs, and a job
# printed for bob reads bob's stored settings, which hold none: he goes
# without, or is asked when the printer asks, and nothing of the other
# user's is in his job, also when both print at the same moment.
# job_user_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
start_device "$device_json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
printf '[PersonalInfo]\r\nVLUserName=alice\r\nVLUserKey=alice-secret\r\nVLSectionName=sales\r\nVLSectionKey=2468\r\n' \
  >"$work/personal.ini"
"$build/bin/vlmsettings" --driver "$driver" personal "QX380-2 Series" "$work/personal.ini" >/dev/null ||
  fail "the personal settings were not stored"
printf 'document Own\n\npage\n' >"$work/own.job"
printf 'document Bob\nuser bob\n\npage\n' >"$work/bob.job"
print() {  # NAME [ARG...]
  "$build/bin/vlmprint" -d "$driver" "${@:2}" -o "$work/$1.prn" "$work/$1.job" 2>"$work/$1.err" >/dev/null ||
    fail "$1: the job failed:" "$(cat "$work/$1.err")"
}
print own
job_sets "$work/own.prn" 'AUTHUSER="alice"' || fail "the deployed credentials did not reach the user's job"
job_sets "$work/own.prn" 'DEPARTMENT="sales"' || fail "the deployed department did not reach the user's job"
password=$(grep -a '^@PJL SET AUTHPASSWORD=' "$work/own.prn")

# bob's job carries nothing of alice's, printed alone or beside hers.
only_bobs() {
  job_sets "$work/bob.prn" 'USERNAME="bob"' || fail "$1: the job is not bob's"
  if grep -qaE 'AUTHUSER="alice"|DEPARTMENT="sales"' "$work/bob.prn" || grep -qaxF "$password" "$work/bob.prn"; then
    fail "$1: alice's credentials on bob's job:" "$(grep -a '^@PJL' "$work/bob.prn")"
  fi
}
print bob
only_bobs "bob alone"
print_both() { print "$1"; }
in_parallel print_both own bob
only_bobs "bob beside alice"
job_sets "$work/own.prn" 'AUTHUSER="alice"' || fail "the user's job beside bob's lost its credentials"
# Asked, bob gives his own.
print bob -P EMFSpool=0 -P PopupAuthenticDlg=1 -a registered -a user=bob -a department=support -a ok
only_bobs "bob asked"
job_sets "$work/bob.prn" 'AUTHUSER="bob"' || fail "bob's answer did not reach his job"
