# shellcheck shell=bash disable=SC2034
# The helpers of every scenario shell script (scenario.cmake holds the same
# for the cmake scripts): `source scenario.sh SOURCE_DIR BUILD_DIR WORK`
# first; it empties WORK and gives the script what every scenario needs, so
# each keeps only its own steps.
#   source_dir build work   the arguments
#   driver       the driver folder the tools use (the build's; a script may
#                point it at a sibling's)
#   device_json  the sample model's device description
#   printer      the device's printer the test talks to, added to the system
#                under the same name (empty: the device's first printer, added
#                under the tools' default name)
# Every device started in WORK/dev or WORK/dev-* is stopped when the script
# exits.
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
driver=$build/driver
device_json=$source_dir/models/qx380-2/device.json
printer=

# fail MESSAGE [DETAIL...]: the test fails: the message and each detail on
# lines of their own to stderr, exit status 1.
fail() {
  {
    echo "$1"
    shift
    printf '%s\n' "$@"
  } >&2
  exit 1
}

# expect LINE TEXT: TEXT holds LINE as a whole line; refuse PART TEXT: TEXT
# holds PART nowhere.
expect() { grep -qxF -- "$1" <<<"$2" || fail "missing '$1' in:" "$2"; }
refuse() { if grep -qF -- "$1" <<<"$2"; then fail "unexpected '$1' in:" "$2"; fi; }

# expect_pictures DIR NAME...: vlmprops wrote DIR/NAME.png for each NAME.
expect_pictures() {
  local name
  for name in "${@:2}"; do [ -s "$1/$name.png" ] || fail "no picture $name.png in $1"; done
}

# job_sets JOB SETTING: the job's header has a line "@PJL SET SETTING" (a
# grep pattern, matched from the line's start).
job_sets() { grep -qa "^@PJL SET $2" "$1"; }

# digest ROOT: every file below ROOT by its path there, with its SHA-256,
# one line each; the registry by what it holds (its log and index change with
# every process that opens it, and the log holds commits not yet folded in).
digest() {
  (
    cd "$1"
    find . -type f ! -name registry.db-wal ! -name registry.db-shm ! -name registry.db -print0 | sort -z |
      xargs -0 -r sha256sum
    if [ -f registry.db ]; then
      sqlite3 -readonly registry.db .dump | sha256sum | sed 's|-$|./registry.db|'
    fi
  )
}

# in_parallel FUNCTION CASE...: FUNCTION CASE for every CASE at once, each in a
# subshell of its own (for cases that share no file, system root or device);
# fails, once all have ended, when one of them failed (its message is above).
in_parallel() {
  local one pid failed=0
  local -a pids=()
  for one in "${@:2}"; do
    "$1" "$one" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || fail "$1: a case failed"
}

start_device() { "$source_dir/scripts/device" start "$1" "$2" "$build"; }  # DESCRIPTION STATE
stop_device() { "$source_dir/scripts/device" stop "$1"; }  # STATE
stop_devices() {
  local s
  for s in "$work"/dev "$work"/dev-*; do [ ! -d "$s" ] || stop_device "$s"; done
}
trap stop_devices EXIT

# acquire ROOT STATE: adds the printer on the port of the device started in
# STATE, as the printers folder does, with the device's certificate when it
# serves secure sessions; fails as vlmacquire does (also when the device does
# not answer it).
acquire() {
  mkdir -p "$1"
  local line name address=
  while read -r line; do
    name=${line% *}
    if [ -z "$printer" ] || [ "$name" = "$printer" ]; then address=${line##* } && break; fi
  done <"$2/ports"
  local certificate=$2/$name.pem
  [ -f "$certificate" ] || certificate=
  "$build/bin/vlmacquire" --sysroot "$1" --driver "$driver" ${printer:+-p "$printer"} \
    ${certificate:+--certificate "$certificate"} "$address" >/dev/null
}

# add_printer ROOT DESCRIPTION STATE: starts a device and adds its printer;
# the acquisition may fail (a device with faults), adding the printer not.
add_printer() {
  start_device "$2" "$3"
  acquire "$1" "$3" || true
}

# props ROOT ARG...: vlmprops on the system root ROOT.
props() { "$build/bin/vlmprops" --sysroot "$1" --driver "$driver" ${printer:+--printer "$printer"} "${@:2}"; }

# with_fault DESCRIPTION OUT FAULT [FIELDS]: the description with the fault
# (and the further fields, e.g. a fixed port) on its printer of model QX450-2.
with_fault() {
  sed "s/\"model\": \"QX450-2\",/\"model\": \"QX450-2\", ${4:+$4, }\"faults\": {$3},/" "$1" >"$2"
  grep -qF "\"faults\": {$3}" "$2" || fail "no fault put into $2"
}

# sibling_source DIR 'SWITCH = VALUE'...: the sample model's description in
# DIR/source with the switches changed; a script may edit it further before
# sibling_compile DIR builds DIR/driver from it beside the build's driver files.
sibling_source() {
  local dir=$1 switch
  mkdir -p "$dir/source" "$dir/driver"
  cp "$source_dir"/models/qx380-2/*.vpds "$dir/source/"
  for switch in "${@:2}"; do
    sed -i "s/^\( *${switch%% = *} = \)[^ ]*\$/\1${switch#* = }/" "$dir/source/switches.vpds"
    grep -q "^ *$switch\$" "$dir/source/switches.vpds" || fail "no switch to change to '$switch'"
  done
}
sibling_compile() {
  find "$build/driver" -maxdepth 1 -type f -exec cp {} "$1/driver/" \;
  "$build/bin/vpdc" "$1/source/model.vpds" -o "$1/driver/VLMDRVXD.VPD" >/dev/null
}
