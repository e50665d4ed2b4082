#!/usr/bin/env bash
# The scripts at their edges, as a newcomer meets them: scripts/demo on a
# folder that is no build says so (exit 2); scripts/fuzz offers and takes only
# fuzz targets; scripts/device takes relative paths from the caller's folder;
# scripts/setup waits for a package lock another installation holds.
#   scripts_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() {
  printf '%s\n' "$@" >&2
  exit 1
}

status=0
out=$("$source_dir/scripts/demo" --build "$work/missing" 2>&1) || status=$?
[ "$status" = 2 ] || fail "scripts/demo --build MISSING: exit $status, not 2:" "$out"
[ "$out" = "scripts/demo: $work/missing is not a build folder" ] || fail "scripts/demo --build MISSING said:" "$out"

status=0
out=$("$source_dir/scripts/fuzz" 2>&1) || status=$?
[ "$status" = 2 ] || fail "scripts/fuzz without arguments: exit $status"
targets=$(grep '^targets:' <<<"$out") || fail "scripts/fuzz lists no targets:" "$out"
grep -qw jpeg <<<"$targets" || fail "scripts/fuzz does not list the target jpeg:" "$out"
! grep -qw common <<<"$targets" || fail "scripts/fuzz lists the shared folder common as a target:" "$out"
status=0
out=$(timeout 30 "$source_dir/scripts/fuzz" common 1 2>&1) || status=$?
[ "$status" = 2 ] && grep -q "no fuzz target 'common'" <<<"$out" || fail "scripts/fuzz common: exit $status:" "$out"

# Relative paths from the caller's folder: the description, the state folder
# and the build folder.
mkdir -p "$work/caller"
cp "$source_dir/models/qx380-2/device.json" "$work/caller/printers.json"
ln -s "$build" "$work/caller/my-build"
(cd "$work/caller" && "$source_dir/scripts/device" start printers.json state my-build) ||
  fail "scripts/device start with relative paths failed"
[ -s "$work/caller/state/ports" ] || fail "scripts/device left no ports in the caller's state folder"
(cd "$work/caller" && "$source_dir/scripts/device" stop state) || fail "scripts/device stop with a relative path failed"
[ ! -e "$work/caller/state/pid" ] || fail "scripts/device stop left the simulator's pid"

# The package tools of a machine where another installation holds the lock:
# apt-get fails at once unless told to wait for it.
mkdir -p "$work/fake"
cat >"$work/fake/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
cat >"$work/fake/apt-get" <<EOF
#!/bin/sh
case "\$*" in
  *DPkg::Lock::Timeout=*) echo "\$*" >>"$work/apt-calls"; exit 0 ;;
esac
echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
exit 100
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/fake/sudo"
chmod +x "$work/fake/"*
out=$(PATH="$work/fake:$PATH" "$source_dir/scripts/setup" 2>&1) || fail "scripts/setup with the lock held failed:" "$out"
grep -q ' update' "$work/apt-calls" && grep -q ' install' "$work/apt-calls" ||
  fail "scripts/setup did not wait for the lock to update and install:" "$(cat "$work/apt-calls")"
