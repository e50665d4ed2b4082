#!/usr/bin/env bash
# A favourite applied in the sheet of a printer that talks to its device
# fetches the device lists its settings want: a favourite with the header and
# footer on asks the device for its header/footer list once, after logging in
# with the user's stored credentials. A refused login fetches nothing and
# tells the user nothing.
# favourite_device_lists_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printer=guarded
cat >"$work/device.json" <<'JSON'
{"printers": [
  {"name": "guarded", "model": "QX450-2", "check": {"secure": 1}, "auth": {"type": "Device"},
   "accounts": [{"user": "alice", "password": "alice-secret"}],
   "options": {"OpMachine": "QX450-2", "OpHDD": "EnaOpHDD"},
   "header_footer": [{"state": "On", "name": "Confidential", "header": "Confidential", "footer": "Office"}]}]}
JSON
start_device "$work/device.json" "$work/dev-ok"

# How often the printer answered a request so far (the simulator writes its
# counts within a tick).
asked() {
  sleep 0.3
  awk -F'\t' -v r="$1" '$1 == "guarded" && $2 == r {n = $3} END {print n + 0}' "$work/dev-ok/requests" 2>/dev/null ||
    echo 0
}
# The credentials go through the Basics page's authentication popup (spooling
# as EMF keeps it closed: the printer sheet turns that off first). Header and
# footer on, saved as the favourite "Footer", then off again, so that the
# stored settings want no list when the next sheet opens.
printf 'tab Settings\nclick ctl::kEmfSpool\nok\n' >"$work/raw.txt"
save_script() {
  printf 'tab Basics\nclick ctl::kAuthenticationButton\ntype ctl::kAttestUserName alice\ntype ctl::kAttestUserPassword %s\nok\n' "$1"
  printf 'tab Overlay\nclick ctl::kHeaderFooterCheck\nclick ctl::kFavoritesSave\ntype ctl::kFavName Footer\nok\nclick ctl::kHeaderFooterCheck\nok\n'
}
printf 'tab Basics\nselect ctl::kFavoritesCombo Footer\npicture strip-footer\nok\n' >"$work/apply.txt"

for password in alice-secret wrong; do
  root=$work/root-$password
  acquire "$root" "$work/dev-ok"
  props "$root" --sheet printer --script "$work/raw.txt" >/dev/null
  save_script "$password" >"$work/save-$password.txt"
  out=$(props "$root" --script "$work/save-$password.txt") || fail "$password: saving failed:" "$out"
  grep -q "^result ok" <<<"$out" || fail "$password: the favourite was not saved:" "$out"
  lists=$(asked permanent)
  logins=$(asked login)
  out=$(props "$root" --script "$work/apply.txt" --shots "$work/shots-$password") || fail "$password: apply:" "$out"
  grep -qx "bHeadFooter 1" <<<"$out" || fail "$password: the favourite was not applied:" "$out"
  [ "$(asked login)" -eq $((logins + 1)) ] || fail "$password: the device was not asked to log in once"
  if [ "$password" = alice-secret ]; then
    [ "$(asked permanent)" -eq $((lists + 1)) ] || fail "the header/footer list was not fetched once"
  else
    [ "$(asked permanent)" -eq "$lists" ] || fail "a refused login fetched the list"
    if grep -q "^message " <<<"$out"; then fail "the refusal was shown:" "$out"; fi
  fi
done
