#!/usr/bin/env bash
# A printer whose device requires authentication, set up to ask the user and
# to have the device check the answer before anything prints: a wrong
# password refuses the job, the right one prints it, and Verify tells the
# user the device's answer before OK.
# auth_job_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
start_device "$device_json" "$work/dev-ok"
printf 'document Authenticated\nuser alice\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
acquire "$work/root" "$work/dev-ok"
print() {
  "$build/bin/vlmprint" -d "$driver" -a registered -a user=alice -a department=sales \
    -a department-password=2468 "$@" "$work/one.job"
}
# The passwords come from a file and from standard input (--answers), where
# no other process reads them, as it would a command line.
printf '# a wrong password, then No to the retry\r\npassword=wrong\r\nok\r\n\r\nbox=no\r\n' >"$work/wrong.answers"
if print -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 --answers "$work/wrong.answers" \
     -o "$work/refused.prn" 2>"$work/refused.err"; then
  fail "a wrong password printed the job"
fi
[ ! -e "$work/refused.prn" ] || fail "a refused job left output"
printf 'password=alice-secret\nok\n' | print --answers - -o "$work/printed.prn"
job_sets "$work/printed.prn" 'AUTHUSER="alice"' || fail "no authenticated user in the job"
# Verify asks the device with what is typed and answers in a box, as the
# user reads it; the dialog stays open for OK.
printf 'password=alice-secret\nverify\nbox=ok\nok\n' | print --answers - -o "$work/verified.prn" 2>"$work/verified.err"
grep -qx 'vlmprint:   Communication with the device succeeded.' "$work/verified.err" ||
  fail "Verify gave no answer:" "$(cat "$work/verified.err")"
# A bad printer setting is bad input.
if "$build/bin/vlmprint" -d "$driver" -P Nonsense=1 -o "$work/x.prn" "$work/one.job" 2>/dev/null; then
  fail "an unknown printer setting was taken"
fi
