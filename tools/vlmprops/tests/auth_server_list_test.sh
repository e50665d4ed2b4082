#!/usr/bin/env bash
# The Authentication Server Setting popup of a printer whose device
# authenticates through a server: the list shows the device's server as
# "*name" (drawn by the list's owner) and leaves out the one it named empty;
# the server chosen there is stored on OK.
# auth_server_list_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "$1"; shift; printf '%s\n' "$@"; exit 1; }

cat >"$work/device.json" <<'JSON'
{"printers": [
  {"name": "guarded", "model": "QX450-2", "check": {"secure": 1},
   "auth": {"type": "Server", "account_track": "None",
            "servers": [{"number": 1, "name": "directory"}, {"number": 2, "name": ""}]},
   "accounts": [{"user": "alice", "password": "alice-secret"}],
   "options": {"OpMachine": "QX450-2", "OpHDD": "EnaOpHDD"}}]}
JSON
"$source_dir/scripts/device" start "$work/device.json" "$work/dev" "$build"
trap '"$source_dir/scripts/device" stop "$work/dev"' EXIT
props() { "$build/bin/vlmprops" --sysroot "$work/root" --driver "$build/driver" --printer guarded "$@"; }
"$build/bin/vlmacquire" --sysroot "$work/root" --driver "$build/driver" -p guarded \
  --certificate "$work/dev/guarded.pem" "$(awk '$1 == "guarded" {print $NF}' "$work/dev/ports")" >/dev/null
printf 'tab Settings\nclick 2266\nok\n' >"$work/raw.txt"  # not spooled as EMF: the popup opens
props --sheet printer --script "$work/raw.txt" >/dev/null

cat >"$work/servers.txt" <<'SCRIPT'
tab Basics
click 2170
click 2174
select 2180 *directory
picture server-device
select 2180 None
ok
type 1874 alice
type 2028 alice-secret
ok
ok
SCRIPT
out=$(props --script "$work/servers.txt" --shots "$work/shots")
for expect in "result ok" "nAuthServer 0"; do
  grep -qx "$expect" <<<"$out" || fail "missing '$expect' in:" "$out"
done
grep -q "^message" <<<"$out" && fail "the popups showed a message:" "$out"
[ -s "$work/shots/server-device.png" ] || fail "no picture server-device"
# The server the device named empty is not listed, neither bare nor marked.
for name in '*' 'Server02' '*Server02'; do
  printf 'tab Basics\nclick 2170\nclick 2174\nselect 2180 %s\n' "$name" >"$work/empty.txt"
  status=0
  props --script "$work/empty.txt" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "the server list offers '$name' (exit $status)"
done
