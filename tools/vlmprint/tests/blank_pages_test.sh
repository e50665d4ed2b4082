#!/usr/bin/env bash
# The question before nearly blank pages print, as the user answers it at the
# end of the document: Yes prints the job, No drops it and leaves no output.
# blank_pages_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
printf 'document Sparse\n\npage\nbrush solid #000000\nrect 300 300 900 500\npage\n' >"$work/two.job"
print() {
  "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -s bChkBlankRatio=1 -s nChkBlankRatio=75 "$@" "$work/two.job"
}
print -a yes -o "$work/yes.prn" 2>"$work/yes.err" || fail "Yes did not print:" "$(cat "$work/yes.err")"
[ -s "$work/yes.prn" ] || fail "Yes printed nothing"
if print -a no -o "$work/no.prn" 2>"$work/no.err"; then
  fail "No printed the job"
fi
[ ! -e "$work/no.prn" ] || fail "a declined job left output"
grep -q "cancelled" "$work/no.err" || fail "the declined job was not reported:" "$(cat "$work/no.err")"
# Without the check nothing is asked: an answer left over is not used.
"$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -a no -o "$work/unasked.prn" "$work/two.job" 2>/dev/null ||
  fail "a job without the check was asked"
# Each page's ink is measured: at 10 % a fully inked page prints unasked
# (the No and the picture left over are not used), an empty page is asked about.
printf 'document Inked\npage\nbrush solid #000000\nrect -100 -100 20000 20000\n' >"$work/inked.job"
printf 'document Empty\npage\n' >"$work/empty.job"
ask_at_ten() {
  "$build/bin/vlmprint" -d "$driver" -P EMFSpool=0 -s bChkBlankRatio=1 -s nChkBlankRatio=10 \
    -a "picture=$work/$1-question.png" -a no -o "$work/$1.prn" "$work/$1.job" 2>"$work/$1.err"
}
ask_at_ten inked || fail "a fully inked page was asked about:" "$(cat "$work/inked.err")"
[ -s "$work/inked.prn" ] && [ ! -e "$work/inked-question.png" ] || fail "the inked page was asked about"
if ask_at_ten empty; then fail "an empty page printed unasked"; fi
[ -s "$work/empty-question.png" ] && [ ! -e "$work/empty.prn" ] || fail "the empty page was not asked about"
