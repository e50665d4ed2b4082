#!/usr/bin/env bash
# What vlmacquire prints of the options, as an administrator reads it: an
# option the model keeps no value of says so instead of "?"; and a printer
# named beyond ASCII is the printer every other tool finds by that name.
# printed_options_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
start_device "$device_json" "$work/dev"
line=$(head -n 1 "$work/dev/ports")
out=$("$build/bin/vlmacquire" --sysroot "$work/root" --driver "$driver" -p 'Büro 2' \
  --certificate "$work/dev/${line% *}.pem" "${line##* }" 2>&1) || fail "the query failed:" "$out"
expect "option OpFinisher = OpSaddleFinisher" "$out"
expect "option OpFixSecurePrint: none (the model offers no value for it)" "$out"
refuse "?" "$out"
printf 'ok\n' >"$work/ok.txt"
out=$("$build/bin/vlmprops" --sysroot "$work/root" --driver "$driver" -p 'Büro 2' --sheet printer \
  --script "$work/ok.txt" 2>&1) || fail "the printer sheet failed:" "$out"
expect "option OpFinisher OpSaddleFinisher" "$out"
[ "$(sqlite3 -readonly "$work/root/registry.db" 'SELECT count(*) FROM printers')" = 1 ] ||
  fail "the tools added two printers for one name:" "$(sqlite3 -readonly "$work/root/registry.db" 'SELECT name FROM printers')"
