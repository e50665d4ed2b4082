#!/usr/bin/env bash
# Job files as users write and name them, and names at their limits: a file
# an editor saved with a byte-order mark prints (and answers and scripts so
# saved are read); an output that names the job
# file itself is refused and the job file kept; a document the application
# aborts leaves no output; a user name of any length reaches the header cut
# to its limit; a printer name no printer may have is refused with the reason.
# job_files_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
print() { "$build/bin/vlmprint" -d "$driver" "$@"; }

printf '\xef\xbb\xbfpage\nbrush solid #000000\nrect 300 300 900 500\n' >"$work/bom.job"
out=$(print -o "$work/bom.prn" "$work/bom.job" 2>&1) || fail "a job file with a byte-order mark was refused:" "$out"
[ -s "$work/bom.prn" ] || fail "the job file with a byte-order mark printed nothing"

# The other files a user writes for the tools, saved the same way.
printf '\xef\xbb\xbfno\n' >"$work/answers.txt"
out=$(print --answers "$work/answers.txt" -o "$work/answered.prn" "$work/bom.job" 2>&1) ||
  fail "answers with a byte-order mark were refused:" "$out"
printf '\xef\xbb\xbftab Basics\ncancel\n' >"$work/script.txt"
out=$("$build/bin/vlmprops" --driver "$driver" --script "$work/script.txt" 2>&1) ||
  fail "a vlmprops script with a byte-order mark was refused:" "$out"
expect "result cancel" "$out"

# The job file by its own name and through a second link to it.
cp "$work/bom.job" "$work/self.job"
ln "$work/self.job" "$work/link.job"
for target in self link; do
  status=0
  out=$(print -o "$work/$target.job" "$work/self.job" 2>&1) || status=$?
  [ "$status" = 2 ] || fail "-o naming the job file ($target): exit $status, not 2:" "$out"
  grep -q "is the job file itself" <<<"$out" || fail "-o naming the job file ($target) was not explained:" "$out"
  cmp -s "$work/bom.job" "$work/self.job" || fail "-o naming the job file ($target) changed the job file"
done

printf 'document Cancelled\npage\nbrush solid #000000\nrect 300 300 900 500\nabort\n' >"$work/abort.job"
out=$(print -o "$work/abort.prn" "$work/abort.job" 2>&1) || fail "an aborted document failed the run:" "$out"
[ ! -e "$work/abort.prn" ] || fail "an aborted document left an output file"
grep -q "aborted; nothing was printed" <<<"$out" || fail "the aborted document was not reported:" "$out"

# The sample's header carries 80 bytes of the user's name (UTF-8, cut at a
# whole character); a longer name is cut there, never left out.
user_case() {
  local length=$1 char=$2 expected=$3 name
  name=$(printf "%${length}s" "" | sed "s/ /$char/g")
  printf 'document User\nuser %s\npage\n' "$name" >"$work/user-$length.job"
  print -o "$work/user-$length.prn" "$work/user-$length.job" >/dev/null 2>&1 || fail "user of $length characters failed"
  line=$(grep -a '^@PJL SET USERNAME=' "$work/user-$length.prn" | tr -d '\r') ||
    fail "a user of $length characters has no USERNAME line"
  [ "$line" = "@PJL SET USERNAME=\"$(printf "%${expected}s" "" | sed "s/ /$char/g")\"" ] ||
    fail "a user of $length characters reached the header as:" "$line"
}
for length in 79 80 81 259 260 1000; do
  expected=$((length < 80 ? length : 80))
  user_case "$length" u "$expected"
done
user_case 300 ü 40

for name in 'Office\Floor 2' 'Office, Floor 2' 'Office!'; do
  status=0
  out=$(print -p "$name" -o "$work/named.prn" "$work/bom.job" 2>&1) || status=$?
  [ "$status" = 2 ] || fail "printer name '$name': exit $status, not 2:" "$out"
  grep -qF "the printer name \"$name\" is not allowed: a printer name cannot hold" <<<"$out" ||
    fail "printer name '$name' was refused without its reason:" "$out"
  [ ! -e "$work/named.prn" ] || fail "printer name '$name' printed"
done
