#!/usr/bin/env bash
# The question before nearly blank pages print, as the user answers it at the
# end of the document: Yes prints the job, No drops it and leaves no output.
# blank_pages_test.sh BUILD_DIR WORK
set -euo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
printf 'document Sparse\n\npage\nbrush solid #000000\nrect 300 300 900 500\npage\n' >"$work/two.job"
print() {
  "$build/bin/vlmprint" -d "$build/driver" -P EMFSpool=0 -s bChkBlankRatio=1 -s nChkBlankRatio=75 "$@" "$work/two.job"
}
print -a yes -o "$work/yes.prn" 2>"$work/yes.err" || { echo "Yes did not print:"; cat "$work/yes.err"; exit 1; }
[ -s "$work/yes.prn" ] || { echo "Yes printed nothing"; exit 1; }
if print -a no -o "$work/no.prn" 2>"$work/no.err"; then
  echo "No printed the job"; exit 1
fi
[ ! -e "$work/no.prn" ] || { echo "a declined job left output"; exit 1; }
grep -q "cancelled" "$work/no.err" || { echo "the declined job was not reported:"; cat "$work/no.err"; exit 1; }
# Without the check nothing is asked: an answer left over is not used.
"$build/bin/vlmprint" -d "$build/driver" -P EMFSpool=0 -a no -o "$work/unasked.prn" "$work/two.job" 2>/dev/null ||
  { echo "a job without the check was asked"; exit 1; }
# Each page's ink is measured: at 10 % a fully inked page prints unasked
# (the No and the picture left over are not used), an empty page is asked about.
printf 'document Inked\npage\nbrush solid #000000\nrect -100 -100 20000 20000\n' >"$work/inked.job"
printf 'document Empty\npage\n' >"$work/empty.job"
ask_at_ten() {
  "$build/bin/vlmprint" -d "$build/driver" -P EMFSpool=0 -s bChkBlankRatio=1 -s nChkBlankRatio=10 \
    -a "picture=$work/$1-question.png" -a no -o "$work/$1.prn" "$work/$1.job" 2>"$work/$1.err"
}
ask_at_ten inked || { echo "a fully inked page was asked about:"; cat "$work/inked.err"; exit 1; }
[ -s "$work/inked.prn" ] && [ ! -e "$work/inked-question.png" ] || { echo "the inked page was asked about"; exit 1; }
if ask_at_ten empty; then echo "an empty page printed unasked"; exit 1; fi
[ -s "$work/empty-question.png" ] && [ ! -e "$work/empty.prn" ] || { echo "the empty page was not asked about"; exit 1; }
