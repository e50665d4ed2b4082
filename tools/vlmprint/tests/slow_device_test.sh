#!/usr/bin/env bash
# A slow device bounds the wait, not each request: a job whose device answers
# every request just inside the time-out asks it for at most 10 seconds (and
# the request then under way), then prints with the printer's stored options
# and says so; the printer sheet's Refresh against a device slower than the
# time-out asks nothing more once a request went unanswered.
# slow_device_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
printf 'document Slow\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
start_device "$device_json" "$work/dev"
acquire "$work/root" "$work/dev"
line=$(head -n 1 "$work/dev/ports")
printf 'tab Finish\nclick ctl::kStaple\nanswer yes\nselect ctl::kStapleMode Top left\nok\n' >"$work/staple.txt"
props "$VLM_SYSROOT" --script "$work/staple.txt" >/dev/null || fail "the staple was not stored"
# The same device (its certificate rewritten where the printer names it),
# restarted on its port without its finisher and answering after 4.5 seconds.
stop_device "$work/dev"
with_fault "$device_json" "$work/slow.json" '"slow_ms": 4500' "\"port\": ${line##*:}"
sed -i 's/"OpFinisher": "OpSaddleFinisher"/"OpFinisher": "NoneOpFinisher"/' "$work/slow.json"
start_device "$work/slow.json" "$work/dev"

started=$(date +%s)
"$build/bin/vlmprint" -d "$driver" -o "$work/job.prn" "$work/one.job" >/dev/null 2>"$work/job.err" ||
  fail "the job failed:" "$(cat "$work/job.err")"
took=$(($(date +%s) - started))
# 10 seconds, and what was under way then: two requests of 4.5 seconds.
[ "$took" -le 25 ] || fail "the job waited $took seconds for its device"
job_sets "$work/job.prn" 'STAPLE=TOPLEFT' || fail "the job took the options of an unfinished query"
grep -qF "did not answer in time (a job asks it for at most 10 seconds). The job prints with the printer's stored options." \
  "$work/job.err" || fail "the job did not say why it kept the stored options:" "$(cat "$work/job.err")"

# The sheet: its opening, the Configure page and the Refresh each ask once.
export VLMDRVXO_TIMEOUT_MS=1500
requests() { awk -F'\t' '{n += $3} END {print n + 0}' "$work/dev/requests" 2>/dev/null || echo 0; }
sleep 5  # what the job left under way is answered
before=$(requests)
printf 'tab Configure\nanswer yes\nanswer ok\nanswer ok\nclick ctl::kRefreshOptions\nok\n' >"$work/refresh.txt"
out=$(props "$VLM_SYSROOT" --sheet printer --script "$work/refresh.txt")
expect "message warning ok: Communication with the device failed. / The options were not changed." "$out"
expect "option OpFinisher OpSaddleFinisher" "$out"
sleep 0.2
[ "$(($(requests) - before))" -le 3 ] || fail "the sheet asked a silent device $(($(requests) - before)) times"
