#!/usr/bin/env bash
# Print-time authentication for each kind a device may ask for: the user
# answers the dialog, the device checks the answer, and the job header
# carries what that kind needs; a wrong password refuses the job.
# auth_kinds_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
printf 'document Authenticated\n\npage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/one.job"

# print ANSWERS OUT: the one-page job through the authentication dialog, given
# ANSWERS (the user's, blank-separated), to OUT (its messages to OUT.err).
print() {
  local answers=() a
  for a in $1; do answers+=(-a "$a"); done
  "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -P PopupAuthenticDlg=1 -P VerifyAuthentic=1 \
    "${answers[@]}" -a ok -a box=no -o "$2" "$work/one.job" 2>"$2.err"
}

# One kind on a device, printer and system root of its own, so the kinds run
# at once: KIND|DEVICE'S AUTHENTICATION|ACCOUNT TRACK|RIGHT ANSWERS|WRONG ANSWERS.
authenticate() {
  local kind type track right wrong dir job user dept
  IFS='|' read -r kind type track right wrong <<<"$1"
  dir=$work/$kind
  mkdir -p "$dir"
  export VLM_SYSROOT=$dir/root
  sed "s/\"type\": \"Device\", \"account_track\": \"Password\"/\"type\": \"$type\", \"account_track\": \"$track\"/" \
    "$device_json" >"$dir/device.json"
  start_device "$dir/device.json" "$work/dev-$kind"
  acquire "$dir/root" "$work/dev-$kind"
  if print "$wrong" "$dir/refused.prn"; then fail "$kind: a wrong password printed the job"; fi
  [ ! -e "$dir/refused.prn" ] || fail "$kind: a refused job left output"
  print "$right" "$dir/printed.prn" || fail "$kind: the right answers were refused:" "$(cat "$dir/printed.prn.err")"
  job=$dir/printed.prn
  case $type in
    None) if job_sets "$job" USERAUTH=ON; then fail "$kind: user authentication without a user"; fi ;;
    *) job_sets "$job" 'AUTHUSER="alice"' || fail "$kind: no authenticated user"
       job_sets "$job" 'AUTHPASSWORD="[0-9A-F]\{32\}"' || fail "$kind: no enciphered user password" ;;
  esac
  case $track in
    None) if job_sets "$job" DEPARTMENT; then fail "$kind: a department without account track"; fi ;;
    *) job_sets "$job" 'DEPARTMENT="sales"' || fail "$kind: no department"
       job_sets "$job" 'DEPARTMENTPASSWORD="[0-9A-F]\{32\}"' || fail "$kind: no enciphered department password" ;;
  esac
  user=$(grep -a '^@PJL SET AUTHPASSWORD=' "$job" || true)
  dept=$(grep -a '^@PJL SET DEPARTMENTPASSWORD=' "$job" || true)
  if [ -n "$user" ] && [ -n "$dept" ] && [ "${user#*=}" = "${dept#*=}" ]; then
    fail "$kind: the user and department passwords went out alike"
  fi
  stop_device "$work/dev-$kind"
}

# kind | device's authentication | account track | the user's answers, right then wrong
mapfile -t kinds <<'TABLE'
user|Device|None|registered user=alice password=alice-secret|registered user=alice password=wrong
department|None|Password|department=sales department-password=2468|department=sales department-password=1357
both|Device|Password|registered user=alice password=alice-secret department=sales department-password=2468|registered user=alice password=alice-secret department=sales department-password=1357
server|Server|None|registered user=alice password=alice-secret|registered user=alice password=wrong
TABLE
in_parallel authenticate "${kinds[@]}"
