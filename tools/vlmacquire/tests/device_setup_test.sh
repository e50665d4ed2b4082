#!/usr/bin/env bash
# What the administrator sets up by asking the device reaches every user and
# survives the device's move:
# - a printer set up only by querying its device (a finisher and a 2-tray
#   feeder; plain or as the spooler's initialisation) serves the users'
#   sheets and jobs with those options, also once the device is off;
# - pointing the printer at the device's new address changes only its port
#   (and the device's address it keeps): the fixed settings, the printer's
#   switches, the shared watermarks and the users' own settings stay; so does
#   initialising the printer again.
# device_setup_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printf 'document Set up\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"

# query ROOT STATE [--initialize]: vlmacquire against the device of STATE.
query() {
  local line
  line=$(head -n 1 "$2/ports")
  "$build/bin/vlmacquire" --sysroot "$1" --driver "$driver" --certificate "$2/${line% *}.pem" "${@:3}" \
    "${line##* }"
}

# A user picks Tray 4 and a staple on the sheet, with the device off; the
# sheet takes both without a word, and the next job carries them.
query_case() {
  local kind=$1 dir=$work/$1 out flags=()
  [ "$kind" = plain ] || flags=(--initialize)
  mkdir -p "$dir"
  start_device "$device_json" "$work/dev-$kind"
  out=$(query "$dir/root" "$work/dev-$kind" "${flags[@]}") || fail "$kind: the query failed:" "$out"
  expect "option OpFinisher = OpSaddleFinisher" "$out"
  stop_device "$work/dev-$kind"
  printf 'tab Basics\nselect ctl::kInTray Tray 4\ntab Finish\nclick ctl::kStaple\nanswer yes\nselect ctl::kStapleMode Top left\nok\n' \
    >"$dir/user.txt"
  out=$(props "$dir/root" --script "$dir/user.txt") || fail "$kind: the user's sheet failed:" "$out"
  expect "nDefaultSource 260" "$out"
  expect "nStapleMode 3" "$out"
  refuse "message warning" "$out"
  VLM_SYSROOT=$dir/root "$build/bin/vlmprint" -d "$driver" -o "$dir/job.prn" "$work/one.job" >/dev/null 2>&1 ||
    fail "$kind: the user's job failed"
  job_sets "$dir/job.prn" 'MEDIASOURCE=TRAY4' || fail "$kind: the job left Tray 4"
  job_sets "$dir/job.prn" 'STAPLE=TOPLEFT' || fail "$kind: the job lost its staple"
  # An application's own record is settled against the same options.
  VLM_SYSROOT=$dir/root "$build/bin/vlmprint" -d "$driver" -s bStaple=1 -s nStapleMode=3 -s nOutBin=271 \
    -o "$dir/app.prn" "$work/one.job" >/dev/null 2>&1 || fail "$kind: the application's job failed"
  job_sets "$dir/app.prn" 'STAPLE=TOPLEFT' || fail "$kind: the application's staple was taken away"
}
in_parallel query_case plain initialize

# The device moves: the administrator points the printer at its new address.
export VLM_SYSROOT=$work/moved/root
mkdir -p "$work/moved"
start_device "$device_json" "$work/dev-old"
start_device "$device_json" "$work/dev-new"
query "$VLM_SYSROOT" "$work/dev-old" >/dev/null || fail "the first query failed"
printf '[FixSetting]\r\nOutputMethod=OutputMethod_Hold\r\n' >"$work/fix.ini"
"$build/bin/vlmsettings" --driver "$driver" fixed "QX380-2 Series" "$work/fix.ini" >/dev/null ||
  fail "the fixed settings were not stored"
printf 'tab Settings\nclick ctl::kDisplayConstMsg\nok\n' >"$work/switch.txt"
out=$(props "$VLM_SYSROOT" --sheet printer --script "$work/switch.txt")
expect "printer DisplayConstMsg 0" "$out"
printf 'tab Basics\ntype ctl::kCopies 3\nclick ctl::kCollate\nok\n' >"$work/copies.txt"
props "$VLM_SYSROOT" --script "$work/copies.txt" >/dev/null || fail "the user's settings were not stored"
data() { sqlite3 -readonly "$VLM_SYSROOT/registry.db" "SELECT name, hex(data) FROM printer_data ORDER BY name" |
  grep -Ev '^(IPAddress|DeviceCertificate|Private DevMode)'; }
kept=$(data)
out=$(query "$VLM_SYSROOT" "$work/dev-new") || fail "the query at the new address failed:" "$out"
new=$(head -n 1 "$work/dev-new/ports")
[ "$(sqlite3 -readonly "$VLM_SYSROOT/registry.db" "SELECT port FROM printers")" = "IP_${new##* }" ] ||
  fail "the printer is not on the device's new port"
# The device's address the printer keeps (UTF-16 with its terminator) follows.
[ "$(sqlite3 -readonly "$VLM_SYSROOT/registry.db" "SELECT hex(data) FROM printer_data WHERE name = 'IPAddress'")" = \
  "$(printf '%s\0' "${new##* }" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n' | tr a-f A-F)" ] ||
  fail "the printer keeps the device's old address"
[ "$(data)" = "$kept" ] || fail "the printer's data changed:" "$(diff <(echo "$kept") <(data))"
out=$(props "$VLM_SYSROOT" --sheet printer)
expect "printer DisplayConstMsg 0" "$out"
"$build/bin/vlmprint" -d "$driver" -s nOutputMethod=0 -o "$work/moved/job.prn" "$work/one.job" >/dev/null 2>&1 ||
  fail "the job after the move failed"
job_sets "$work/moved/job.prn" 'QTY=3' || fail "the user's copies were lost with the move"
job_sets "$work/moved/job.prn" 'HOLD=ON' || fail "the fixed output method was lost with the move"

# The spooler's initialisation sent again to the printer set up (its driver
# installed anew): the device is asked again, the administrator's switches and
# the printer's data stay.
out=$(query "$VLM_SYSROOT" "$work/dev-new" --initialize) || fail "the printer was not initialised again:" "$out"
expect "option OpFinisher = OpSaddleFinisher" "$out"
out=$(props "$VLM_SYSROOT" --sheet printer)
expect "printer DisplayConstMsg 0" "$out"
[ "$(data)" = "$kept" ] || fail "initialising again changed the printer's data:" "$(diff <(echo "$kept") <(data))"
stop_device "$work/dev-new"
out=$(query "$VLM_SYSROOT" "$work/dev-new" --initialize) || fail "initialising with the device off failed:" "$out"
expect "option OpFinisher = OpSaddleFinisher" "$out"

# The administrator names the driver folder from where he stands (vlmacquire,
# or a settings tool setting up a new root): the printer keeps it in full, so
# a user's sheet opened in another folder finds the driver.
relative_case() {
  local kind=$1 dir=$work/relative-$1 rel line out
  mkdir -p "$dir/admin" "$dir/user/elsewhere"
  rel=$(realpath --relative-to="$dir/admin" "$driver")
  if [ "$kind" = acquire ]; then
    start_device "$device_json" "$work/dev-relative"
    line=$(head -n 1 "$work/dev-relative/ports")
    out=$(cd "$dir/admin" && "$build/bin/vlmacquire" --sysroot "$dir/root" --driver "$rel" \
      --certificate "$work/dev-relative/${line% *}.pem" "${line##* }") || fail "$kind: the query failed:" "$out"
    stop_device "$work/dev-relative"
  else
    out=$(cd "$dir/admin" && VLM_SYSROOT=$dir/root "$build/bin/vlmsettings" --driver "$rel" fixed "QX380-2 Series" \
      "$work/fix.ini") || fail "$kind: the fixed settings were not stored:" "$out"
  fi
  out=$(cd "$dir/user/elsewhere" && props "$dir/root" --script "$work/copies.txt" 2>&1) ||
    fail "$kind: a user's sheet in another folder failed:" "$out"
  expect "copies 3" "$out"
}
relative_case acquire
relative_case settings

# A record an older build stored, naming the driver relative to another
# folder: each sheet says which file it cannot load; none reads as cancelled.
sqlite3 "$work/relative-settings/root/registry.db" "UPDATE printer_drivers SET config_file = 'gone\\VLMDRVXC.DLL'"
for sheet in document printer; do
  if out=$(props "$work/relative-settings/root" --sheet "$sheet" 2>&1); then
    fail "$sheet: a sheet without its driver was reported as shown:" "$out"
  fi
  expect "opening the sheet failed (error 126): the printer's driver is installed from gone/VLMDRVXC.DLL, which cannot be loaded" "$out"
done
