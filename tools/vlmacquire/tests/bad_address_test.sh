#!/usr/bin/env bash
# An address that is not HOST:PORT is bad input: vlmacquire refuses it as
# such (exit 2) with what is wrong, before it touches the system root; a
# well-formed one reaches the device.
# bad_address_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
while IFS='|' read -r address why; do
  status=0
  err=$("$build/bin/vlmacquire" --sysroot "$work/root" --driver "$driver" "$address" 2>&1 >/dev/null) || status=$?
  [ "$status" = 2 ] || fail "$address: exit $status, not 2:" "$err"
  expect "vlmacquire: the address \"$address\" is not HOST:PORT: $why" "$err"
  [ ! -e "$work/root" ] || fail "$address: the system root was set up for a bad address"
done <<'CASES'
not-an-address|it names no port
127.0.0.1:abc|its port "abc" is not a number from 1 to 65535
127.0.0.1:99999|its port "99999" is not a number from 1 to 65535
127.0.0.1:0|its port "0" is not a number from 1 to 65535
127.0.0.1:|its port "" is not a number from 1 to 65535
:9100|it names no host
::1:9100|an IPv6 address goes in brackets: [ADDRESS]:PORT
[::1]|it names no port
[::1|its IPv6 address has no closing bracket
host_name:9100|its host holds "_"
CASES

start_device "$device_json" "$work/dev"
line=$(head -n 1 "$work/dev/ports")
out=$("$build/bin/vlmacquire" --sysroot "$work/root" --driver "$driver" --certificate "$work/dev/${line% *}.pem" \
  "${line##* }") || fail "a good address was refused:" "$out"
expect "result 0: done" "$out"
