#!/usr/bin/env bash
# A job captured as an overlay form prints nothing: vlmprint says where the
# form was stored and writes no output, as for an aborted document (an
# earlier file at that name stays as it was); a capture whose save dialog
# is cancelled says so and writes nothing either.
# form_capture_status_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
printf 'document Form\npage\nbrush solid #000000\nrect 400 400 2000 2000\n' >"$work/form.job"
capture() {
  "$build/bin/vlmprint" -d "$driver" -s nOverlay_Switch_op=1 "$@" -o "$work/c.prn" "$work/form.job" \
    2>"$work/capture.err"
}

out=$(capture --form-save "$work/a.VFO" --form-name Letter) || fail "the capture failed:" "$(cat "$work/capture.err")"
none="vlmprint: 1 page(s), none printed ($work/c.prn was not written):"
expect "$none The job was saved as the overlay form \"Letter\" in the file $work/a.VFO and listed; nothing is printed." \
  "$out"
[ -s "$work/a.VFO" ] || fail "no form file"
[ ! -e "$work/c.prn" ] || fail "the capture left output"

printf 'kept' >"$work/c.prn"
out=$(capture) || fail "the cancelled capture failed:" "$(cat "$work/capture.err")"
expect "$none The overlay form was not saved: its save dialog was cancelled; nothing is printed." "$out"
[ "$(cat "$work/c.prn")" = kept ] || fail "the cancelled capture changed the earlier output"
