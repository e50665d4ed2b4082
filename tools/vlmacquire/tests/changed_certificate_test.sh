#!/usr/bin/env bash
# A printer that names its device's certificate takes nothing from a device at
# that address that cannot show it, nor from one that offers no secure
# session there: the next job keeps the printer's stored options and says
# why, the printer sheet and the document sheet's device lists say why and
# store nothing they fetched, the print-start login names the cause, and
# vlmacquire names it with the way to accept a new certificate (also for a
# printer it adds anew, which takes nothing from it); once the
# administrator names the new one the device's options are taken again. A
# second printer, pinned to its own device, goes on as before.
# changed_certificate_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
other='The device showed another certificate than the one the printer names.'
plain='The device offers no secure session, but the printer names a certificate for it.'
kept='The job keeps the printer'"'"'s stored options.'
printf 'document Stapled\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
start_device "$device_json" "$work/dev"
line=$(head -n 1 "$work/dev/ports")
name=${line% *} address=${line##* }
cp "$work/dev/$name.pem" "$work/pinned.pem"
"$build/bin/vlmacquire" --driver "$driver" --certificate "$work/pinned.pem" "$address" >/dev/null ||
  fail "the printer was not set up"
start_device "$device_json" "$work/dev-second"
second=$(head -n 1 "$work/dev-second/ports")
"$build/bin/vlmacquire" --driver "$driver" -p Second --certificate "$work/dev-second/${second% *}.pem" \
  "${second##* }" >/dev/null || fail "the second printer was not set up"
# The user's staple, and the credentials an installer deployed for the user
# (the login of the device lists and of print start).
printf 'tab Finish\nclick ctl::kStaple\nanswer yes\nselect ctl::kStapleMode Top left\nok\n' >"$work/staple.txt"
props "$VLM_SYSROOT" --script "$work/staple.txt" >/dev/null || fail "the staple was not stored"
printf '[PersonalInfo]\r\nVLUserName=alice\r\nVLUserKey=alice-secret\r\nVLSectionName=sales\r\nVLSectionKey=2468\r\n' \
  >"$work/personal.ini"
"$build/bin/vlmsettings" --driver "$driver" personal "QX380-2 Series" "$work/personal.ini" >/dev/null ||
  fail "the credentials were not stored"

# job WHAT [ARG...]: the next job prints (ARG go to vlmprint); its notes in job.err.
job() {
  "$build/bin/vlmprint" -d "$driver" "${@:2}" -o "$work/job.prn" "$work/one.job" >/dev/null 2>"$work/job.err" ||
    fail "$1: the job failed:" "$(cat "$work/job.err")"
}
job "the device as set up"
job_sets "$work/job.prn" 'STAPLE=TOPLEFT' || fail "the job lost its staple"
block() {
  sqlite3 -readonly "$VLM_SYSROOT/registry.db" "SELECT hex(data) FROM printer_data WHERE name LIKE 'Private DevMode%'
    AND printer = (SELECT id FROM printers WHERE name = 'QX380-2 Series') ORDER BY name"
}
stored=$(block)

# restart SECURE: the device on the same port, restarted without its finisher,
# with another certificate (made when it starts) when it declares its sessions
# secure (SECURE 1), with plain sessions only for 0.
restart() {
  stop_device "$work/dev"
  sed "s/\"OpFinisher\": \"OpSaddleFinisher\"/\"OpFinisher\": \"NoneOpFinisher\"/; s/\"model\": \"QX450-2\",/& \"port\": ${address##*:},/
       s/\"check\": {\"secure\": 1}/\"check\": {\"secure\": $1}/" "$device_json" >"$work/device.json"
  grep -qF "\"check\": {\"secure\": $1}" "$work/device.json" || fail "no check put into the device's description"
  grep -qF "\"port\": ${address##*:}" "$work/device.json" || fail "no port put into the device's description"
  start_device "$work/device.json" "$work/dev"
}
# refused WHY: every way the administrator and the user meet the device
# takes nothing from it and says WHY.
refused() {
  local why=$1 out status=0
  job "$why"
  job_sets "$work/job.prn" 'STAPLE=TOPLEFT' || fail "$why: the job took the device's options"
  grep -qF "vlmprint: driver note: $why" "$work/job.err" || fail "$why: the job did not say why:" "$(cat "$work/job.err")"
  grep -qF "$kept" "$work/job.err" || fail "$why: the job did not say what it prints with:" "$(cat "$work/job.err")"
  for script in cancel ok; do
    printf '%s\n' "$script" >"$work/sheet.txt"
    out=$(props "$VLM_SYSROOT" --sheet printer --script "$work/sheet.txt")
    grep -qF "message warning ok: $why" <<<"$out" || fail "$why: the printer sheet did not say why ($script):" "$out"
    refuse "did not accept the login" "$out"
    expect "option OpFinisher OpSaddleFinisher" "$out"
    [ "$(block)" = "$stored" ] || fail "$why: the printer sheet stored what the device reported ($script)"
  done
  printf 'tab Overlay\nclick ctl::kHeaderFooterCheck\ncancel\n' >"$work/lists.txt"
  out=$(props "$VLM_SYSROOT" --script "$work/lists.txt")
  grep -qF "message warning ok: $why" <<<"$out" || fail "$why: the device lists did not say why:" "$out"
  out=$("$build/bin/vlmacquire" --driver "$driver" --initialize "$address" 2>&1) ||
    fail "$why: the printer was not initialised again:" "$out"
  grep -qF "vlmacquire: driver note: $why" <<<"$out" || fail "$why: the initialisation did not say why:" "$out"
  expect "option OpFinisher = OpSaddleFinisher" "$out"
  [ "$(block)" = "$stored" ] || fail "$why: the initialisation stored what the device reported"
  out=$("$build/bin/vlmacquire" --driver "$driver" "$address" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "$why: vlmacquire took the device (exit $status):" "$out"
  [ "$(block)" = "$stored" ] || fail "$why: vlmacquire stored what the device reported"
  echo "$out"
}

restart 1
out=$(refused "$other")
grep -qF "showed another certificate than the one the printer names" <<<"$out" || fail "vlmacquire did not say why:" "$out"
grep -qF -- "--certificate FILE" <<<"$out" || fail "vlmacquire did not say how to accept the new one:" "$out"
# A printer added anew, naming the certificate the device no longer shows,
# takes nothing from it either, not even in its set-up.
if out=$("$build/bin/vlmacquire" --sysroot "$work/added" --driver "$driver" --certificate "$work/pinned.pem" \
  "$address" 2>&1); then
  fail "a printer added anew took the device:" "$out"
fi
grep -qF "showed another certificate than the one the printer names" <<<"$out" || fail "vlmacquire did not say why:" "$out"
out=$(printf 'cancel\n' | props "$work/added" --sheet printer --script -)
expect "option OpMachine QX380-2" "$out"
expect "option OpPaperFeeder NoneOpPaperFeeder" "$out"
# The user's login at print start with the stored credentials names the cause.
if "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P VerifyAuthentic=1 -P PopupAuthenticDlg=0 \
  -o "$work/login.prn" "$work/one.job" >/dev/null 2>"$work/login.err"; then
  fail "the login at print start was taken from the device"
fi
grep -qF "$other" "$work/login.err" || fail "the print-start login did not say why:" "$(cat "$work/login.err")"
"$build/bin/vlmprint" -d "$driver" -P EMFSpool=1 -P VerifyAuthentic=0 -o "$work/x.prn" "$work/one.job" >/dev/null ||
  fail "the printer's settings were not set back"
# The second printer's device is its own.
job "the second printer" -p Second
job_sets "$work/job.prn" 'STAPLE=' || fail "the second printer's job failed"
refuse "driver note" "$(cat "$work/job.err")"

restart 0
out=$(refused "$plain")
grep -qF "offers no secure session, but the printer names a certificate for it" <<<"$out" ||
  fail "vlmacquire did not say why:" "$out"

# The administrator accepts the device's new certificate: its options count again.
restart 1
out=$("$build/bin/vlmacquire" --driver "$driver" --certificate "$work/dev/$name.pem" "$address") ||
  fail "the new certificate was not accepted:" "$out"
expect "option OpFinisher = NoneOpFinisher" "$out"
job "the new certificate"
job_sets "$work/job.prn" 'STAPLE=OFF' || fail "the job stapled on a device without a finisher"
refuse "driver note" "$(cat "$work/job.err")"
