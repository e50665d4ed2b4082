# shellcheck shell=bash disable=SC2034
# Sourced by the vlmprops scenario tests that run against the simulated
# device: `source device_rig.sh SOURCE_DIR BUILD_DIR WORK` empties WORK and
# gives a script what every such test needs, so each keeps only its own steps.
#   driver       the driver folder props and acquire use (the build's; a
#                script may point it at a sibling's)
#   device_json  the sample model's device description
#   printer      the device's printer the test talks to, added to the system
#                under the same name (empty: the device's first printer, added
#                under the tools' default name)
# Every device started in WORK/dev-* is stopped when the script exits.
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
driver=$build/driver
device_json=$source_dir/models/qx380-2/device.json
printer=

# fail MESSAGE [DETAIL...]: the test fails with the message, each detail on
# lines of its own.
fail() { echo "$1"; shift; printf '%s\n' "$@"; exit 1; }

start_device() { "$source_dir/scripts/device" start "$1" "$2" "$build"; }  # DESCRIPTION STATE
stop_device() { "$source_dir/scripts/device" stop "$1"; }  # STATE
stop_devices() { local s; for s in "$work"/dev-*; do stop_device "$s"; done; }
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
