#!/usr/bin/env bash
# A printer whose device requires authentication, set up to ask the user and
# to have the device check the answer before anything prints: a wrong
# password refuses the job, the right one prints it, and Verify tells the
# user the device's answer before OK.
# auth_job_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
"$source_dir/scripts/device" start "$source_dir/models/qx380-2/device.json" "$work/device" "$build"
trap '"$source_dir/scripts/device" stop "$work/device"' EXIT
address=$(awk 'NR == 1 {print $NF}' "$work/device/ports")
printf 'document Authenticated\nuser alice\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
"$build/bin/vlmacquire" --driver "$build/driver" --certificate "$work/device/QX380-2 office.pem" "$address" >/dev/null
print() {
  "$build/bin/vlmprint" -d "$build/driver" -a registered -a user=alice -a department=sales \
    -a department-password=2468 "$@" "$work/one.job"
}
# The passwords come from a file and from standard input (--answers), where
# no other process reads them, as it would a command line.
printf '# a wrong password, then No to the retry\r\npassword=wrong\r\nok\r\n\r\nbox=no\r\n' >"$work/wrong.answers"
if print -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 --answers "$work/wrong.answers" \
     -o "$work/refused.prn" 2>"$work/refused.err"; then
  echo "a wrong password printed the job"; exit 1
fi
[ ! -e "$work/refused.prn" ] || { echo "a refused job left output"; exit 1; }
printf 'password=alice-secret\nok\n' | print --answers - -o "$work/printed.prn"
grep -qa '@PJL SET AUTHUSER="alice"' "$work/printed.prn" || { echo "no authenticated user in the job"; exit 1; }
# Verify asks the device with what is typed and answers in a box, as the
# user reads it; the dialog stays open for OK.
printf 'password=alice-secret\nverify\nbox=ok\nok\n' | print --answers - -o "$work/verified.prn" 2>"$work/verified.err"
grep -qx 'vlmprint:   Communication with the device succeeded.' "$work/verified.err" ||
  { echo "Verify gave no answer:"; cat "$work/verified.err"; exit 1; }
# A bad printer setting is bad input.
if "$build/bin/vlmprint" -d "$build/driver" -P Nonsense=1 -o "$work/x.prn" "$work/one.job" \
     2>/dev/null; then
  echo "an unknown printer setting was taken"; exit 1
fi
