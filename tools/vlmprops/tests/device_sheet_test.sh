#!/usr/bin/env bash
# The printer sheet of a printer on the network asks its simulated device when
# it opens and stores the installed options the device reported.
# device_sheet_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/root"
"$source_dir/scripts/device" start "$source_dir/models/qx380-2/device.json" "$work/device" "$build"
trap '"$source_dir/scripts/device" stop "$work/device"' EXIT
address=$(awk 'NR == 1 {print $NF}' "$work/device/ports")
# Adds the printer on the device's port (its own acquisition is not stored).
"$build/bin/vlmacquire" --sysroot "$work/root" --driver "$build/driver" \
  --certificate "$work/device/QX380-2 office.pem" "$address" >/dev/null
out=$("$build/bin/vlmprops" --sysroot "$work/root" --driver "$build/driver" --sheet printer --shots "$work/shots")
for expect in "option OpFinisher OpSaddleFinisher" "option OpPaperFeeder OpPaperFeeder2Tray" \
              "option DevUserAuthentication DevUserAuthentic_Engin"; do
  grep -qx "$expect" <<<"$out" || { echo "missing '$expect' in:"; echo "$out"; exit 1; }
done
# A device that does not answer: the sheet still opens, nothing is stored.
"$source_dir/scripts/device" stop "$work/device"
rm -rf "$work/root2" && mkdir -p "$work/root2"
"$build/bin/vlmacquire" --sysroot "$work/root2" --driver "$build/driver" "$address" >/dev/null || true
quiet=$("$build/bin/vlmprops" --sysroot "$work/root2" --driver "$build/driver" --sheet printer)
grep -q "^result " <<<"$quiet"
if grep -q "^option OpFinisher OpSaddleFinisher" <<<"$quiet"; then echo "options from nowhere:"; echo "$quiet"; exit 1; fi
