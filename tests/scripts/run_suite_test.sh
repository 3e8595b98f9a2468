#!/usr/bin/env bash
# scripts/run-suite: a suite's status comes through, and a suite that leaves a child behind
# holding the output pipe, or outlives its limit, neither hangs the caller nor leaves the
# child running.
set -uo pipefail
run_suite="$(cd "$(dirname "$0")/../.." && pwd)/scripts/run-suite"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The pid file is written by the orphan itself; it must be ended once run-suite returns
# (a killed process may linger briefly as a zombie until it is reaped: that counts as ended).
orphan_alive() {
  local pid state
  pid=$(cat "$1" 2>/dev/null) || return 1
  [ -n "$pid" ] || return 1
  state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# case: name | limit | suite script | expected status | expected output
check() {
  local name=$1 limit=$2 script=$3 expected_status=$4 expected_output=$5
  local pidfile="$work/$name.pid"
  rm -f "$pidfile"
  # Reading through a pipe waits for every writer: a surviving orphan would hang it here.
  local output status
  output=$(PIDFILE="$pidfile" timeout 60 "$run_suite" "$limit" bash -c "$script" 2>/dev/null | cat)
  status=${PIPESTATUS[0]}
  [ "$status" = "$expected_status" ] || fail "$name: status $status, expected $expected_status"
  [ "$output" = "$expected_output" ] || fail "$name: output '$output', expected '$expected_output'"
  if orphan_alive "$pidfile"; then
    fail "$name: the suite's child still runs"
    kill -KILL "$(cat "$pidfile")" 2>/dev/null
  fi
}

orphan='sh -c '\''echo $$ > "$PIDFILE"; exec sleep 300'\'' &'
check passing   30  'echo ok; exit 0' 0 ok
check failing   30  'echo bad; exit 3' 3 bad
check orphaned  30  "$orphan"' while [ ! -s "$PIDFILE" ]; do sleep 0.01; done; echo done' 0 done
check stuck     0.5 "$orphan"' echo started; wait' 124 started

"$run_suite" 2>/dev/null
[ $? = 2 ] || fail "no arguments: expected the usage status 2"

[ "$failures" = 0 ] && echo "run-suite: all cases pass"
exit $((failures > 0))
