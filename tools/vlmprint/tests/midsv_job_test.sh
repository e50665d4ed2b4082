#!/usr/bin/env bash
# A job on a printer whose users log in through a middle server: the login
# dialog is built from the server's field list, the user's answers go to the
# device, right answers print and wrong ones refuse the job; Verify shows the
# device's answer to what is typed before the user presses OK.
# midsv_job_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
printf 'document Login\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
# The device serves its sessions over TLS with a certificate made at start.
start_device "$source_dir/samples/middle-server.json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
print() {
  local out=$1
  shift
  "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 \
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
print "$work/printed.prn" "${right[@]}" || fail "the right answers were refused:" "$(cat "$work/printed.prn.err")"
# The entries reach the job's header: the printer's stored options knew
# nothing of the middle server (the device reports it when the job starts).
for line in 'AUTHINPUTCOUNT=5' 'AUTHINPUTVALUE1="alice"' 'AUTHINPUTVALUE4="P2"' 'AUTHSCREENID="screen-1"'; do
  job_sets "$work/printed.prn" "$line" || fail "no $line in the job's header"
done
# Verify asks the device with what is typed and answers in a box the user
# reads; the dialog stays open for OK or Cancel.
if print "$work/verify-wrong.prn" -a registered -a field=User=alice -a field=PIN=1234 -a field=Colour=No \
  -a field=Project=Beta -a "$due" -a verify -a box=ok -a cancel; then
  fail "a cancelled login printed the job"
fi
grep -q '^vlmprint: message box \[.*\] answered OK:$' "$work/verify-wrong.prn.err" || fail "Verify showed no box"
grep -qx 'vlmprint:   The user account is not valid.' "$work/verify-wrong.prn.err" ||
  fail "a wrong PIN verified:" "$(cat "$work/verify-wrong.prn.err")"
print "$work/verified.prn" "${right[@]}" -a verify -a box=ok ||
  fail "the job after a Verify did not print:" "$(cat "$work/verified.prn.err")"
grep -qx 'vlmprint:   Communication with the device succeeded.' "$work/verified.prn.err" ||
  fail "the right answers did not verify:" "$(cat "$work/verified.prn.err")"
# Without a sound key file the entries can be kept nowhere (nor the field
# list read back to label them): the login refuses them with a box naming
# the file, and the job's line says so, never only that a field is empty.
mkdir -p "$work/no-keys"
find "$driver" -maxdepth 1 -type f -exec cp {} "$work/no-keys/" \;
rm "$work/no-keys/VLMDRVXK.DAT"
if "$build/bin/vlmprint" -d "$work/no-keys" -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 \
  "${right[@]}" -a ok -a box=ok -o "$work/no-keys.prn" "$work/one.job" 2>"$work/no-keys.err"; then
  fail "entries that cannot be kept printed the job"
fi
grep -q '^vlmprint: the job was cancelled before it printed: The login entries cannot be kept: .*VLMDRVXK.DAT: missing' \
  "$work/no-keys.err" || fail "the refusal did not name the key file:" "$(cat "$work/no-keys.err")"
# A server whose list has more than ten fields: the job is refused with a
# box that names the list, never cancelled without a word.
fields=$(for i in $(seq 1 12); do printf '{"id": "f%d", "label": "F%d", "kind": 1, "input": 1},' "$i" "$i"; done)
printf '{"printers": [{"name": "QX380-2 long", "model": "QX450-2", "check": {"secure": 1},
  "auth": {"type": "MiddleServer", "revision": 3},
  "middle_server": {"name": "Longlist", "trailer": "s", "fields": [%s]}}]}\n' "${fields%,}" >"$work/long.json"
start_device "$work/long.json" "$work/dev-long"
export VLM_SYSROOT=$work/long-root
acquire "$work/long-root" "$work/dev-long"
if print "$work/long.prn" -a box=ok; then
  fail "a login with twelve fields printed"
fi
grep -q 'field list Longlist has 12 fields, but at most 10 can be entered' "$work/long.prn.err" ||
  fail "the refusal of the long list said nothing:" "$(cat "$work/long.prn.err")"
