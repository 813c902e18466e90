#!/bin/sh
# Streams a 1 GiB raw payload through varnhold-msg, into its binary+binary framing and back, from files and
# from pipes, and checks that the bytes come back unchanged while the tool's peak resident memory stays
# small: the payload must pass through in blocks, never whole.
#
# Usage: large-payload-test.sh PATH-TO-VARNHOLD-MSG
# Runs only with VARNHOLD_LARGE_TESTS=1 (it writes about 4 GiB to $TMPDIR, or /tmp, and takes a while);
# otherwise, or without GNU time at /usr/bin/time, it says why it skips and succeeds.
set -eu

program=${1:?usage: large-payload-test.sh PATH-TO-VARNHOLD-MSG}
size=1073741824                 # 1 GiB
limit_kib=65536                 # 64 MiB of peak resident memory per run

if [ "${VARNHOLD_LARGE_TESTS:-0}" != 1 ]; then
    echo "large-payload-test: skipped; set VARNHOLD_LARGE_TESTS=1 to stream a 1 GiB payload"
    exit 0
fi
if [ ! -x /usr/bin/time ] || ! /usr/bin/time -v true >/dev/null 2>&1; then
    echo "large-payload-test: skipped; GNU time (/usr/bin/time -v, Debian package 'time') is not installed"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/varnhold-large-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Failures are collected in a file, so that a check in a pipeline (a subshell) counts too.
fail() {
    echo "large-payload-test: FAILED: $*" >&2
    echo "$*" >>"$work/failures"
}

# measure NAME COMMAND...: runs the command under GNU time and checks its exit code and its peak resident
# memory; reports on standard error, as standard output may be the command's.
measure() {
    name=$1
    shift
    if ! /usr/bin/time -v -o "$work/time" "$@"; then
        fail "$name exited with an error"
    fi
    peak=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time")
    elapsed=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
    echo "large-payload-test: $name: peak resident memory $peak KiB, wall clock $elapsed" >&2
    if [ -z "$peak" ] || [ "$peak" -ge "$limit_kib" ]; then
        fail "$name: peak resident memory ${peak:-unknown} KiB is not below $limit_kib KiB"
    fi
}

# same WHAT EXPECTED ACTUAL: the two files hold the same bytes.
same() {
    if ! cmp -s "$2" "$3"; then
        fail "$1: the bytes differ"
    fi
}

head -c "$size" /dev/urandom >"$work/payload"
printf '\100\000\000\000' >"$work/prefix"   # 2^30 as an unsigned 32-bit number, most significant byte first

measure "encode from a file" "$program" encode binary+binary "$work/payload" -o "$work/framed"
if [ "$(stat -c %s "$work/framed")" != $((size + 4)) ] || ! head -c 4 "$work/framed" | cmp -s - "$work/prefix"; then
    fail "encode from a file: the framed payload does not start with its size"
fi
if ! tail -c "$size" "$work/framed" | cmp -s - "$work/payload"; then
    fail "encode from a file: the framed payload does not end with the payload"
fi
measure "decode from a file" "$program" decode binary+binary "$work/framed" -o "$work/back"
same "decode from a file" "$work/payload" "$work/back"
rm -f "$work/back"

# Pipes: the encoder learns the size from a temporary copy, the decoder writes to a pipe as it reads.
cat "$work/payload" | measure "encode from a pipe" "$program" encode binary+binary -o "$work/framed-from-pipe"
same "encode from a pipe" "$work/framed" "$work/framed-from-pipe"
rm -f "$work/framed-from-pipe"
cat "$work/framed" | measure "decode from a pipe to a pipe" "$program" decode binary+binary | cat >"$work/back"
same "decode from a pipe to a pipe" "$work/payload" "$work/back"

if [ -e "$work/failures" ]; then
    exit 1
fi
echo "large-payload-test: passed"
