#!/usr/bin/env bash
# The tools' command lines as a command-line user writes them: "--" ends the
# options of every tool; "-" is standard input for vlmprint's job file and
# pxldump's job, standard output for vlmprint -o and vlmspool's OUT, and
# refused with the reason where the tool needs a named file; every tool that
# works on a printer takes --printer (vlmsettings too) and refuses a name no
# printer may have with one message and status 2, adding nothing.
# command_lines_test.sh SOURCE_DIR BUILD_DIR WORK
# shellcheck source=../../scenario/scenario.sh
source "$(dirname "$0")/../../scenario/scenario.sh" "$@"
bin=$build/bin
mkdir -p "$work/root" "$work/jobs"
export VLM_SYSROOT=$work/root
cd "$work/jobs"
printf 'document Dashes\npage\nbrush solid #000000\nrect 300 300 900 500\n' >one.job
cp one.job ./-dash.job

# "--" ends the options: a job file named like an option prints, and so does
# a stream pxldump reads after it.
out=$("$bin/vlmprint" -o dash.prn -- -dash.job 2>&1) || fail "vlmprint -- -dash.job failed:" "$out"
out=$("$bin/pxldump" -- dash.prn 2>&1) || fail "pxldump -- FILE failed:" "$out"
# Every tool takes what follows "--" as an argument, never as an option:
# "-h" there is no request for the usage.
for tool in vlmprint vlmprops vlmsettings vlmacquire vlmdevice pxldump vlmdialog vlmmodel vlmapp vlmspool vlmfontgen \
  vrc vpdc vpdccst vpdcpjl; do
  status=0
  out=$(timeout 60 "$bin/$tool" -- -h 2>/dev/null) || status=$?
  if [ "$status" = 0 ] || grep -q '^usage:' <<<"$out"; then
    fail "$tool -- -h: exit $status, the usage on standard output:" "$out"
  fi
done

# "-" reads the job from standard input and writes it to standard output,
# with the line that tells the job on standard error; no file named "-".
out=$("$bin/vlmprint" -o stdin.prn - <one.job 2>&1) || fail "vlmprint - < job failed:" "$out"
cmp -s <(tail -c 100 stdin.prn) <(tail -c 100 dash.prn) || fail "the job read from standard input differs"
"$bin/vlmprint" -o - one.job >stdout.prn 2>status.txt || fail "vlmprint -o - failed:" "$(cat status.txt)"
[ ! -e ./- ] || fail "vlmprint -o - wrote a file named -"
head -c 9 stdout.prn | grep -qa '%-12345X' || fail "vlmprint -o - wrote no job to standard output"
expect "vlmprint: 1 page(s), $(stat -c %s stdout.prn) bytes to standard output" "$(cat status.txt)"
out=$("$bin/pxldump" - <stdout.prn 2>&1) || fail "pxldump - < job failed:" "$out"
grep -q ' BeginPage ' <<<"$out" || fail "pxldump - read no page:" "$out"
# A job that fails writes nothing to standard output.
printf 'page\nimage pic missing.png\ncopybits pic 0 0\n' >broken.job
status=0
"$bin/vlmprint" -o - broken.job >broken.out 2>/dev/null || status=$?
[ "$status" = 2 ] && [ ! -s broken.out ] || fail "a failed job to standard output: exit $status, $(wc -c <broken.out) bytes"
status=0
out=$("$bin/vlmprint" --answers - -o x.prn - <one.job 2>&1) || status=$?
[ "$status" = 2 ] || fail "the job and the answers both from standard input: exit $status:" "$out"
# The settings host's output and input as a pipe.
"$bin/vlmspool" default - | "$bin/vlmspool" convert - default.bin || fail "vlmspool default - | convert - failed"
[ -s default.bin ] || fail "vlmspool convert - wrote nothing"
# Where the driver reads a file by its name, or a folder is meant, "-" is refused.
for args in "vlmsettings import -" "vlmprops --shots -" "vlmacquire --certificate - 127.0.0.1:9" \
  "vlmprint --form-save - -o x.prn one.job" "vpdc - -o x.VPD" "vlmmodel -"; do
  status=0
  # shellcheck disable=SC2086
  out=$("$bin/"$args 2>&1) || status=$?
  [ "$status" = 2 ] || fail "$args: exit $status, not 2:" "$out"
  grep -q 'must be named: - (standard input or output) cannot stand for it' <<<"$out" || fail "$args: no reason:" "$out"
done

# --printer everywhere, vlmsettings included; the older PRINTER word too.
out=$("$bin/vlmsettings" --printer Office export office.vsf 2>&1) || fail "vlmsettings --printer failed:" "$out"
expect "result 0: The operation completed." "$out"
out=$("$bin/vlmsettings" -p Office favourites list 2>&1) || fail "vlmsettings -p ... favourites list failed:" "$out"
out=$("$bin/vlmsettings" export Office office2.vsf 2>&1) || fail "vlmsettings export PRINTER FILE failed:" "$out"
status=0
out=$("$bin/vlmsettings" -p Office export Other x.vsf 2>&1) || status=$?
[ "$status" = 2 ] || fail "a printer named twice: exit $status:" "$out"

# A name no printer may have: one message, status 2, the system root as it was.
before=$(digest "$work/root")
reasons=("a printer name cannot hold a comma" "a printer name cannot hold a backslash")
names=('a,b' 'srv\lp')
for i in 0 1; do
  name=${names[$i]}
  for run in "vlmprint -p NAME -o x.prn one.job" "vlmprops --printer NAME" "vlmacquire -p NAME 127.0.0.1:9" \
    "vlmapp --printer NAME" "vlmspool --printer NAME default x.bin" "vlmsettings --printer NAME export x.vsf" \
    "vlmsettings export NAME x.vsf"; do
    status=0
    read -r -a words <<<"$run"
    for w in "${!words[@]}"; do [ "${words[$w]}" != NAME ] || words[w]=$name; done
    out=$("$bin/${words[0]}" "${words[@]:1}" 2>&1) || status=$?
    [ "$status" = 2 ] || fail "$run with $name: exit $status, not 2:" "$out"
    [ "$(wc -l <<<"$out")" = 1 ] || fail "$run with $name: more than the reason:" "$out"
    grep -qF "${words[0]}: the printer name \"$name\" is not allowed: ${reasons[$i]}" <<<"$out" ||
      fail "$run with $name: not the reason every tool gives:" "$out"
  done
done
[ "$before" = "$(digest "$work/root")" ] || fail "a refused printer name changed the system root"
