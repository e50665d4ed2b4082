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
