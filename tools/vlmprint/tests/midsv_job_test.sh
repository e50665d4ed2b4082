#!/usr/bin/env bash
# A job on a printer whose users log in through a middle server: the login
# dialog is built from the server's field list, the user's answers go to the
# device, right answers print and wrong ones refuse the job; Verify shows the
# device's answer to what is typed before the user presses OK.
# midsv_job_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
printf 'document Login\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
failures=0
fail() { echo "$*"; failures=$((failures + 1)); }
"$source_dir/scripts/device" start "$source_dir/samples/middle-server.json" "$work/device" "$build"
trap '"$source_dir/scripts/device" stop "$work/device"; "$source_dir/scripts/device" stop "$work/long-device"' EXIT
address=$(awk 'NR == 1 {print $NF}' "$work/device/ports")
# The device serves its sessions over TLS with a certificate made at start.
certificate=$(find "$work/device" -maxdepth 1 -name '*.pem' | head -1)
"$build/bin/vlmacquire" --driver "$build/driver" ${certificate:+--certificate "$certificate"} "$address" >/dev/null
print() {
  local out=$1
  shift
  "$build/bin/vlmprint" -d "$build/driver" -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 \
    "$@" -a ok -a box=no -o "$out" "$work/one.job" 2>"$out.err"
}
due='field=Due=2026/12/15 10:30 +09:00'
right=(-a registered -a field=User=alice -a field=PIN=4711 -a field=Colour=No -a field=Project=Beta -a "$due")
if print "$work/refused.prn" -a registered -a field=User=alice -a field=PIN=1234 -a field=Colour=No \
  -a field=Project=Beta -a "$due"; then
  fail "a wrong PIN printed the job"
fi
if print "$work/wrong-date.prn" -a registered -a field=User=alice -a field=PIN=4711 -a field=Colour=No \
  -a field=Project=Beta -a 'field=Due=2026/12/15 10:30 +08:00'; then
  fail "a wrong zone printed the job"
fi
[ ! -e "$work/refused.prn" ] || fail "a refused job left output"
print "$work/printed.prn" "${right[@]}" || fail "the right answers were refused: $(cat "$work/printed.prn.err")"
# The entries reach the job's header: the printer's stored options knew
# nothing of the middle server (the device reports it when the job starts).
for line in 'AUTHINPUTCOUNT=5' 'AUTHINPUTVALUE1="alice"' 'AUTHINPUTVALUE4="P2"' 'AUTHSCREENID="screen-1"'; do
  grep -qaF "@PJL SET $line" "$work/printed.prn" || fail "no $line in the job's header"
done
# Verify asks the device with what is typed and answers in a box the user
# reads; the dialog stays open for OK or Cancel.
if print "$work/verify-wrong.prn" -a registered -a field=User=alice -a field=PIN=1234 -a field=Colour=No \
  -a field=Project=Beta -a "$due" -a verify -a box=ok -a cancel; then
  fail "a cancelled login printed the job"
fi
grep -q '^vlmprint: message box \[.*\] answered OK:$' "$work/verify-wrong.prn.err" || fail "Verify showed no box"
grep -qx 'vlmprint:   The user account is not valid.' "$work/verify-wrong.prn.err" ||
  fail "a wrong PIN verified: $(cat "$work/verify-wrong.prn.err")"
print "$work/verified.prn" "${right[@]}" -a verify -a box=ok ||
  fail "the job after a Verify did not print: $(cat "$work/verified.prn.err")"
grep -qx 'vlmprint:   Communication with the device succeeded.' "$work/verified.prn.err" ||
  fail "the right answers did not verify: $(cat "$work/verified.prn.err")"
# A server whose list has more than ten fields: the job is refused with a
# box that names the list, never cancelled without a word.
fields=$(for i in $(seq 1 12); do printf '{"id": "f%d", "label": "F%d", "kind": 1, "input": 1},' "$i" "$i"; done)
printf '{"printers": [{"name": "QX380-2 long", "model": "QX450-2", "check": {"secure": 1},
  "auth": {"type": "MiddleServer", "revision": 3},
  "middle_server": {"name": "Longlist", "trailer": "s", "fields": [%s]}}]}\n' "${fields%,}" >"$work/long.json"
"$source_dir/scripts/device" start "$work/long.json" "$work/long-device" "$build"
export VLM_SYSROOT=$work/long-root
address=$(awk 'NR == 1 {print $NF}' "$work/long-device/ports")
certificate=$(find "$work/long-device" -maxdepth 1 -name '*.pem' | head -1)
"$build/bin/vlmacquire" --driver "$build/driver" ${certificate:+--certificate "$certificate"} "$address" >/dev/null
if print "$work/long.prn" -a box=ok; then
  fail "a login with twelve fields printed"
fi
grep -q 'field list Longlist has 12 fields, but at most 10 can be entered' "$work/long.prn.err" ||
  fail "the refusal of the long list said nothing: $(cat "$work/long.prn.err")"
[ "$failures" -eq 0 ]
