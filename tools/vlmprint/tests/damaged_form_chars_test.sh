#!/usr/bin/env bash
# Forms of text carry their downloaded characters: captured in outlines and
# in bitmaps they are listed and print over later jobs; a form whose first
# character was damaged since (its size, its rows) is refused before the job
# prints, with the form's file and what is wrong, rather than sent to stop
# the printer inside the job.
# damaged_form_chars_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
mkdir -p "$work/root"
export VLM_SYSROOT=$work/root
print() { "$build/bin/vlmprint" -d "$driver" "$@"; }

# Where the first character's data begins: after ReadChar (its
# CharDataSize attribute before it) and the data's length.
first_char_data() {
  local at tag
  at=$(LC_ALL=C grep -obUaP '\xf8\xa3\x53[\xfa\xfb]' "$1" | head -1 | cut -d: -f1)
  [ -n "$at" ] || fail "no character in $1"
  tag=$(od -An -tu1 -j $((at + 3)) -N1 "$1" | tr -d ' ')
  echo $((at + 4 + (tag == 250 ? 4 : 1)))
}
# The byte at OFFSET of FILE changed in its lowest bit.
flip() {
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  # shellcheck disable=SC2059
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# The text form in outlines (form 0) and in bitmaps (form 1): each prints.
print -s nOverlay_Switch_op=1 --form-save "$work/outline.VFO" --form-name Outline -o "$work/c.prn" \
  "$source_dir/samples/text4.job" >/dev/null || fail "the outline form was not captured"
print -s nOverlay_Switch_op=1 -s nFontDownLoad=2 --form-save "$work/bitmap.VFO" --form-name Bitmap \
  -o "$work/c.prn" "$source_dir/samples/text4.job" >/dev/null || fail "the bitmap form was not captured"
for position in 0 1; do
  print -s nOverlay_Switch_op=2 -s nFormListPos=$position -o "$work/over$position.prn" \
    "$source_dir/samples/pages10.job" >/dev/null 2>"$work/over.err" ||
    fail "form $position does not print:" "$(cat "$work/over.err")"
done

# The outline character's size (its third and fourth bytes), the bitmap
# character's height (its last header byte).
flip "$work/outline.VFO" $(($(first_char_data "$work/outline.VFO") + 3))
flip "$work/bitmap.VFO" $(($(first_char_data "$work/bitmap.VFO") + 9))
for case in "0 outline an outline character whose size disagrees with its data" \
  "1 bitmap a bitmap character whose rows do not fill its data"; do
  read -r position name reason <<<"$case"
  if print -s nOverlay_Switch_op=2 -s nFormListPos="$position" -o "$work/damaged.prn" \
    "$source_dir/samples/pages10.job" 2>"$work/damaged.err"; then
    fail "a job over the damaged $name form printed"
  fi
  [ ! -e "$work/damaged.prn" ] || fail "the job over the damaged $name form left output"
  grep -qF "The overlay form file $work/$name.VFO cannot be used: $reason at byte" "$work/damaged.err" ||
    fail "the refusal of the $name form:" "$(cat "$work/damaged.err")"
done
