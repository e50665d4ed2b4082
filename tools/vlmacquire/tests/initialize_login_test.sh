#!/usr/bin/env bash
# The initialisation the spooler runs when a printer is added asks the device
# with the user's stored credentials: a device that hands its encryption key
# out only after a login gives it for the right password and not for a wrong
# one. No password is kept in clear on the way.
# initialize_login_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
export VLM_SYSROOT=$work/root
start_device "$device_json" "$work/dev-ok"
acquire "$work/root" "$work/dev-ok"
line=$(head -n 1 "$work/dev-ok/ports")
name=${line% *} address=${line##* }
initialise() {
  "$build/bin/vlmacquire" --sysroot "$work/root" --driver "$driver" --certificate "$work/dev-ok/$name.pem" \
    --initialize "$address"
}
# What the user's installer stores for the printer (passwords enciphered).
personal() {
  printf '[PersonalInfo]\r\nVLUserName=alice\r\nVLUserKey=%s\r\nVLSectionName=sales\r\nVLSectionKey=2468\r\n' \
    "$1" >"$work/personal.ini"
  "$build/bin/vlmsettings" --sysroot "$work/root" --driver "$driver" personal "QX380-2 Series" \
    "$work/personal.ini" >/dev/null || fail "the personal settings were not stored"
  rm "$work/personal.ini"
}
# The logins the device answered (its count file follows within a tick).
logins() { awk -F'\t' -v n="$name" '$1 == n && $2 == "login" { print $3 }' "$work/dev-ok/requests" 2>/dev/null; }
logged_in_after() {
  for _ in $(seq 1 40); do
    [ "$(logins)" -gt "$1" ] 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

out=$(initialise) || fail "the initialisation failed:" "$out"
expect "initialised: the printer-wide block" "$out"
expect "encryption key none stored" "$out"
personal wrong-secret
sleep 0.1
before=$(logins)
out=$(initialise)
expect "encryption key none stored" "$out"
logged_in_after "${before:-0}" || fail "the initialisation did not log in"
personal alice-secret
out=$(initialise)
expect "encryption key user-defined, stored" "$out"
expect "option DevUserAuthentication = DevUserAuthentic_Engin" "$out"
if grep -rqaF alice-secret "$work/root"; then fail "the password is kept in clear"; fi
