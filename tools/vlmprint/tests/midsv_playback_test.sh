#!/usr/bin/env bash
# A job spooled as EMF on a printer whose users log in through a middle
# server: the application's device context asks the user at the start of the
# document, and the spooler's device context, which prints the pages of the
# same job, carries the user's login entries in its header, as the first
# context kept them for it (enciphered, and gone once the job is printed).
# midsv_playback_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
printf 'document Login\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
# The device reports its options: the printer knows from its set-up (once
# the device's certificate is named) that its users log in through the
# middle server, so every context of a job does.
sed 's/"auth": {"type": "MiddleServer", "revision": 3},/&\n  "options": {"OpMachine": "QX450-2"},/' \
  "$source_dir/samples/middle-server.json" >"$work/midsv.json"
grep -qF '"options"' "$work/midsv.json" || fail "no options put into the device's description"
start_device "$work/midsv.json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
line=$(head -n 1 "$work/dev-ok/ports")
out=$("$build/bin/vlmacquire" --sysroot "$work/root" --driver "$driver" --certificate "$work/dev-ok/${line% *}.pem" \
  --initialize "${line##* }")
expect "option DevUserAuthentication = DevUserAuthentic_InterSV" "$out"
print() {
  "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 --playback \
    -a registered -a field=User=alice -a field=PIN=4711 -a field=Colour=No -a field=Project=Beta \
    -a 'field=Due=2026/12/15 10:30 +09:00' -a ok -a box=no -o "$1" "$work/one.job" 2>"$1.err"
}
print "$work/played.prn" || fail "the job was refused:" "$(cat "$work/played.prn.err")"
for line in 'AUTHINPUTCOUNT=5' 'AUTHINPUTVALUE1="alice"' 'AUTHINPUTVALUE4="P2"' 'AUTHSCREENID="screen-1"'; do
  job_sets "$work/played.prn" "$line" || fail "no $line in the header of the spooler's context"
done
# One header: the application's context printed nothing of its own.
[ "$(grep -ac '@PJL JOB' "$work/played.prn")" = 1 ] || fail "not one job header:" "$("$build/bin/pxldump" "$work/played.prn")"
if grep -rqaF 4711 "$work/root"; then fail "an entry is kept in clear"; fi
