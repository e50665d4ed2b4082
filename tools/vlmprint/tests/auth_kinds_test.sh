#!/usr/bin/env bash
# Print-time authentication for each kind a device may ask for: the user
# answers the dialog, the device checks the answer, and the job header
# carries what that kind needs; a wrong password refuses the job.
# auth_kinds_test.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
source_dir=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
printf 'document Authenticated\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"
failures=0
running=
trap '[ -z "$running" ] || "$source_dir/scripts/device" stop "$running"' EXIT
fail() { echo "$kind: $*"; failures=$((failures + 1)); }
has() { grep -qa "^@PJL SET $1" "$2"; }

# kind | device's authentication | account track | the user's answers, right then wrong
while IFS='|' read -r kind type track right wrong; do
  dir=$work/$kind
  mkdir -p "$dir/root"
  export VLM_SYSROOT=$dir/root
  sed "s/\"type\": \"Device\", \"account_track\": \"Password\"/\"type\": \"$type\", \"account_track\": \"$track\"/" \
    "$source_dir/models/qx380-2/device.json" >"$dir/device.json"
  "$source_dir/scripts/device" start "$dir/device.json" "$dir/device" "$build"
  running=$dir/device
  address=$(awk 'NR == 1 {print $NF}' "$dir/device/ports")
  "$build/bin/vlmacquire" --driver "$build/driver" --certificate "$dir/device/QX380-2 office.pem" "$address" \
    >/dev/null
  print() {
    local answers=() a
    for a in $1; do answers+=(-a "$a"); done
    "$build/bin/vlmprint" -d "$build/driver" -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 \
      "${answers[@]}" -a ok -a box=no -o "$2" "$work/one.job" 2>"$2.err"
  }
  if print "$wrong" "$dir/refused.prn"; then fail "a wrong password printed the job"; fi
  [ ! -e "$dir/refused.prn" ] || fail "a refused job left output"
  if ! print "$right" "$dir/printed.prn"; then
    fail "the right answers were refused: $(cat "$dir/printed.prn.err")"
  else
    job=$dir/printed.prn
    case $type in
      None) has USERAUTH=ON "$job" && fail "user authentication without a user" ;;
      *) has 'AUTHUSER="alice"' "$job" || fail "no authenticated user"
         has 'AUTHPASSWORD="[0-9A-F]\{32\}"' "$job" || fail "no enciphered user password" ;;
    esac
    case $track in
      None) has DEPARTMENT "$job" && fail "a department without account track" ;;
      *) has 'DEPARTMENT="sales"' "$job" || fail "no department"
         has 'DEPARTMENTPASSWORD="[0-9A-F]\{32\}"' "$job" || fail "no enciphered department password" ;;
    esac
    user=$(grep -a '^@PJL SET AUTHPASSWORD=' "$job" || true)
    dept=$(grep -a '^@PJL SET DEPARTMENTPASSWORD=' "$job" || true)
    if [ -n "$user" ] && [ -n "$dept" ] && [ "${user#*=}" = "${dept#*=}" ]; then
      fail "the user and department passwords went out alike"
    fi
  fi
  "$source_dir/scripts/device" stop "$dir/device"
  running=
done <<'TABLE'
user|Device|None|registered user=alice password=alice-secret|registered user=alice password=wrong
department|None|Password|department=sales department-password=2468|department=sales department-password=1357
both|Device|Password|registered user=alice password=alice-secret department=sales department-password=2468|registered user=alice password=alice-secret department=sales department-password=1357
server|Server|None|registered user=alice password=alice-secret|registered user=alice password=wrong
TABLE
[ "$failures" -eq 0 ]
