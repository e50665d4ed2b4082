#!/usr/bin/env bash
# An administrator asking a slow device holds nothing of the system root
# meanwhile, and waits for it no longer than a job waits for its own:
# - a user's job on another printer of the root, started while vlmacquire
#   adds a printer on a device that answers every request after 4.5 seconds,
#   prints at once, long before the acquisition ends;
# - that acquisition, and the initialisation of another printer on the same
#   device, end within the query's bound and the request then under way
#   (at most 16 seconds with the 5-second time-out);
# - an administrator's change to the Settings page made while a slow device
#   answers stays, beside the options the device then reported.
# slow_device_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
printf 'document Beside\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
printer="QX380-2 office"
start_device "$device_json" "$work/dev-user"
acquire "$VLM_SYSROOT" "$work/dev-user" || fail "the user's printer was not set up"
printer=
with_fault "$device_json" "$work/slow.json" '"slow_ms": 4500'
start_device "$work/slow.json" "$work/dev-slow"
line=$(head -n 1 "$work/dev-slow/ports")

# acquire_slow ROOT NAME [--initialize]: vlmacquire adds the printer on the
# slow device; WORK/NAME.out gets its output, WORK/NAME.took its seconds.
acquire_slow() {
  local started status=0
  started=$(date +%s%N)
  "$build/bin/vlmacquire" --sysroot "$1" --driver "$driver" --certificate "$work/dev-slow/${line% *}.pem" \
    "${@:3}" "${line##* }" >"$work/$2.out" 2>&1 || status=$?
  echo "$status $(((($(date +%s%N) - started) / 1000000 + 999) / 1000))" >"$work/$2.took"
}
acquire_slow "$VLM_SYSROOT" plain &
plain=$!
acquire_slow "$work/init-root" init --initialize &
init=$!
# Once the printer is set up on the device's port, the device is being asked.
for _ in $(seq 1 30); do
  [ "$(sqlite3 -readonly "$VLM_SYSROOT/registry.db" \
    "SELECT port FROM printers WHERE name = 'QX380-2 Series'" 2>/dev/null)" != "IP_${line##* }" ] || break
  sleep 0.1
done
"$build/bin/vlmprint" -d "$driver" -p "QX380-2 office" -o "$work/user.prn" "$work/one.job" >"$work/user.out" 2>&1 ||
  fail "the user's job failed while the device was asked:" "$(cat "$work/user.out")"
kill -0 "$plain" 2>/dev/null || fail "the user's job waited for the acquisition to end"
job_sets "$work/user.prn" 'JOBNAME="Beside"' || fail "the user's job printed nothing"
wait "$plain" "$init"

read -r status took <"$work/plain.took"
[ "$status" = 1 ] || fail "the acquisition from a slow device ended with $status:" "$(cat "$work/plain.out")"
expect "vlmacquire: result 15: no device-API session came about: the device did not answer in time" \
  "$(cat "$work/plain.out")"
[ "$took" -le 16 ] || fail "the acquisition waited $took seconds for the device"
read -r status took <"$work/init.took"
[ "$status" = 0 ] || fail "the initialisation with a slow device failed:" "$(cat "$work/init.out")"
[ "$took" -le 16 ] || fail "the initialisation waited $took seconds for the device"

# A device that answers every request after a second, without its finisher:
# the administrator switches the constraint messages off meanwhile (his sheet
# gives up on the device at once).
start_device "$device_json" "$work/dev-old"
acquire "$work/admin-root" "$work/dev-old" || fail "the administrator's printer was not set up"
with_fault "$device_json" "$work/tardy.json" '"slow_ms": 1000'
sed -i 's/"OpFinisher": "OpSaddleFinisher"/"OpFinisher": "NoneOpFinisher"/' "$work/tardy.json"
start_device "$work/tardy.json" "$work/dev-tardy"
line=$(head -n 1 "$work/dev-tardy/ports")
"$build/bin/vlmacquire" --sysroot "$work/admin-root" --driver "$driver" \
  --certificate "$work/dev-tardy/${line% *}.pem" "${line##* }" >"$work/tardy.out" 2>&1 &
tardy=$!
sleep 1
printf 'tab Settings\nclick ctl::kDisplayConstMsg\nok\n' >"$work/switch.txt"
out=$(VLMDRVXO_TIMEOUT_MS=500 props "$work/admin-root" --sheet printer --script "$work/switch.txt" 2>&1) ||
  fail "the administrator's sheet failed:" "$out"
kill -0 "$tardy" 2>/dev/null || fail "the device answered before the administrator's change; the test proves nothing"
wait "$tardy" || fail "the acquisition from the tardy device failed:" "$(cat "$work/tardy.out")"
expect "option OpFinisher = NoneOpFinisher" "$(cat "$work/tardy.out")"
stop_device "$work/dev-tardy"
out=$(props "$work/admin-root" --sheet printer 2>&1)
expect "printer DisplayConstMsg 0" "$out"
expect "option OpFinisher NoneOpFinisher" "$out"
