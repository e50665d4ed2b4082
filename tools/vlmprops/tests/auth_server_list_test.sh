#!/usr/bin/env bash
# The Authentication Server Setting popup of a printer whose device
# authenticates through a server: the list shows the device's server as
# "*name" (drawn by the list's owner) and leaves out the one it named empty;
# the server chosen there is stored on OK.
# auth_server_list_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printer=guarded

cat >"$work/device.json" <<'JSON'
{"printers": [
  {"name": "guarded", "model": "QX450-2", "check": {"secure": 1},
   "auth": {"type": "Server", "account_track": "None",
            "servers": [{"number": 1, "name": "directory"}, {"number": 2, "name": ""}]},
   "accounts": [{"user": "alice", "password": "alice-secret"}],
   "options": {"OpMachine": "QX450-2", "OpHDD": "EnaOpHDD"}}]}
JSON
start_device "$work/device.json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
printf 'tab Settings\nclick ctl::kEmfSpool\nok\n' >"$work/raw.txt"  # not spooled as EMF: the popup opens
props "$work/root" --sheet printer --script "$work/raw.txt" >/dev/null

cat >"$work/servers.txt" <<'SCRIPT'
tab Basics
click ctl::kAuthenticationButton
click ctl::kAuthServerButton
select ctl::kAuthServerList *directory
picture server-device
select ctl::kAuthServerList None
ok
type ctl::kAttestUserName alice
type ctl::kAttestUserPassword alice-secret
ok
ok
SCRIPT
out=$(props "$work/root" --script "$work/servers.txt" --shots "$work/shots")
expect "result ok" "$out"
expect "internal nAuthServer 0" "$out"
grep -q "^message" <<<"$out" && fail "the popups showed a message:" "$out"
expect_pictures "$work/shots" server-device
# The server the device named empty is not listed, neither bare nor marked.
for name in '*' 'Server02' '*Server02'; do
  printf 'tab Basics\nclick ctl::kAuthenticationButton\nclick ctl::kAuthServerButton\nselect ctl::kAuthServerList %s\n' "$name" >"$work/empty.txt"
  status=0
  props "$work/root" --script "$work/empty.txt" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "the server list offers '$name' (exit $status)"
done
