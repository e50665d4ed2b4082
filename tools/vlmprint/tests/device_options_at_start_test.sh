#!/usr/bin/env bash
# A job asks the device for its installed options when it starts (automatic
# acquisition on, as the printer comes): a device restarted without its
# finisher gets no stapled job from a user who chose a staple while it had
# one, and gets it again once the finisher is back; a device that does not
# answer, or not within the bound of the job's query, leaves the job the
# options the printer knows.
# device_options_at_start_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
printf 'document Stapled\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
start_device "$device_json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
line=$(head -n 1 "$work/dev-ok/ports")
port=${line##*:}
printf 'tab Finish\nclick ctl::kStaple\nanswer yes\nselect ctl::kStapleMode Top left\nok\n' >"$work/staple.txt"
out=$(props "$VLM_SYSROOT" --script "$work/staple.txt")
expect "nStapleMode 3" "$out"

# restart FINISHER [FIELDS]: the same device on the same port, with that
# finisher (and the further fields).
restart() {
  stop_device "$work/dev-ok"
  sed "s/\"OpFinisher\": \"OpSaddleFinisher\"/\"OpFinisher\": \"$1\"/; s/\"model\": \"QX450-2\",/& \"port\": $port, ${2:-}/" \
    "$device_json" >"$work/device.json"
  grep -qF "\"port\": $port" "$work/device.json" || fail "no port put into the device's description"
  start_device "$work/device.json" "$work/dev-ok"
}
# stapled WHAT YES|NO [ARG...]: whether the next job (ARG go to vlmprint) staples.
stapled() {
  "$build/bin/vlmprint" -d "$driver" "${@:3}" -o "$work/job.prn" "$work/one.job" >/dev/null 2>"$work/job.err" ||
    fail "$1: the job failed:" "$(cat "$work/job.err")"
  if job_sets "$work/job.prn" 'STAPLE=TOPLEFT'; then
    [ "$2" = yes ] || fail "$1: the job was stapled on a device without a finisher"
  else
    [ "$2" = no ] || fail "$1: the job lost its staple"
  fi
}
stapled "the device as set up" yes
restart NoneOpFinisher
stapled "the device without its finisher" no
stapled "the device without its finisher, spooled by the application itself" no -P EMFSpool=0
stapled "the device without its finisher, an application's own staple" no -s bStaple=1 -s nStapleMode=3 \
  -s nOutBin=271
restart OpSaddleFinisher
stapled "the finisher back" yes
stop_device "$work/dev-ok"
stapled "the device off" yes

# A device without its finisher that answers every request just inside the
# time-out: the job's query is bounded as a whole (nothing asked after 10
# seconds; the request then under way ends within its time-out and the
# session's close within a second: at most 16 seconds, then the job's own
# second), and a query cut short takes nothing: the job prints with the
# stored options and says so.
restart NoneOpFinisher '"faults": {"slow_ms": 4500},'
started=$(date +%s)
stapled "a slow device" yes
took=$(($(date +%s) - started))
[ "$took" -le 17 ] || fail "the job waited $took seconds for its device"
grep -qF "did not answer in time (a job asks it for at most 10 seconds). The job keeps the printer's stored options." \
  "$work/job.err" || fail "the job did not say why it kept the stored options:" "$(cat "$work/job.err")"

# The job's start is bounded as a whole: its print start's queries (the
# authentication capability, the key, a login) get what the DC creation's
# query left of the same 10 seconds. A device answering every request after
# 1.6 seconds answers the DC creation's query just past the bound, so the
# print start asks it nothing more (before, each query had 10 seconds of
# its own: 22 seconds a job, more with a login); the job prints with the
# options it has (here the device's are the stored ones) and says so. A
# login the user gives cannot reach the device then: the check fails as one
# the device did not answer, and No to the retry refuses the job with that
# reason.
restart OpSaddleFinisher '"faults": {"slow_ms": 1600},'
printf 'document Stapled\nuser alice\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/auth.job"
# within NAME COMMAND...: COMMAND ends within the bound of the job's start
# (16 seconds, then the job's own second).
within() {
  local started took
  started=$(date +%s)
  "${@:2}"
  took=$(($(date +%s) - started))
  [ "$took" -le 17 ] || fail "$1: the job waited $took seconds for its device"
}
said_late() {
  grep -qF "did not answer in time (a job asks it for at most 10 seconds)." "$work/job.err" ||
    fail "$1: the job did not say why it asked the device nothing more:" "$(cat "$work/job.err")"
}
within "a device slow at every request" stapled "a device slow at every request" yes
said_late "a device slow at every request"
auth() {
  "$build/bin/vlmprint" -d "$driver" -a registered -a user=alice -a department=sales -a department-password=2468 \
    -P EMFSpool=0 -P PopupAuthenticDlg=1 "$@" -o "$work/job.prn" "$work/auth.job" 2>"$work/job.err"
}
unchecked() {
  printf 'password=alice-secret\nok\n' | auth -P VerifyAuthentic=0 --answers - >/dev/null ||
    fail "a login the device does not check, a slow device: the job failed:" "$(cat "$work/job.err")"
}
within "a login the device does not check, a slow device" unchecked
job_sets "$work/job.prn" 'STAPLE=TOPLEFT' || fail "a login the device does not check, a slow device: the staple was lost"
job_sets "$work/job.prn" 'AUTHUSER="alice"' || fail "a login the device does not check, a slow device: no user in the job"
said_late "a login the device does not check, a slow device"
rm -f "$work/job.prn"
checked() {
  if printf 'password=alice-secret\nok\nbox=no\n' | auth -P VerifyAuthentic=1 --answers - >/dev/null; then
    fail "a login the device checks, a slow device: the job printed unchecked"
  fi
}
within "a login the device checks, a slow device" checked
[ ! -e "$work/job.prn" ] || fail "a login the device checks, a slow device: the refused job left output"
grep -qF 'Communication with the device failed.' "$work/job.err" ||
  fail "a login the device checks, a slow device: no box said the check failed:" "$(cat "$work/job.err")"
said_late "a login the device checks, a slow device"

# A device that answers at once gives the same job as before: the login is
# checked, nothing is said of time.
restart OpSaddleFinisher
printf 'password=alice-secret\nok\n' | auth -P VerifyAuthentic=1 --answers - >/dev/null ||
  fail "a login the device checks, a quick device: the job failed:" "$(cat "$work/job.err")"
job_sets "$work/job.prn" 'AUTHUSER="alice"' || fail "a login the device checks, a quick device: no user in the job"
job_sets "$work/job.prn" 'STAPLE=TOPLEFT' || fail "a login the device checks, a quick device: the staple was lost"
! grep -qF "did not answer in time" "$work/job.err" || fail "a quick device was said not to answer in time"
stop_device "$work/dev-ok"
