#!/usr/bin/env bash
# scripts/deep-check's fuzzing step with small scripts standing in for the libFuzzer
# programs: every target gets its line and the run ends with a verdict, whether a target
# is fine, cannot start, makes no runs, crashes or was never built; a program of a target
# fuzz/CMakeLists.txt no longer defines is not run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1"
    failures=$((failures + 1))
  fi
}

# fake NAME BEHAVIOUR: a stand-in for build-fuzz/fuzz/NAME_fuzzer.
fake() {
  local file=$tmp/$run/fuzz/$1_fuzzer
  mkdir -p "$(dirname "$file")"
  case $2 in
    good) body='echo "#100 DONE cov: 42 ft: 50"; echo "stat::number_of_executed_units: 100"' ;;
    bad-dictionary) body='echo "ParseDictionaryFile: file does not exist or is empty"; exit 1' ;;
    no-runs) body='echo "stat::number_of_executed_units: 0"' ;;
    crash) body='for a; do case $a in -artifact_prefix=*) echo x >"${a#-artifact_prefix=}crash-1" ;; esac; done
                 echo "==1==ERROR: AddressSanitizer"; echo "stat::number_of_executed_units: 7"; exit 1' ;;
    stale) body="touch '$tmp/$run/stale-ran'" ;;
  esac
  printf '#!/bin/sh\n%s\n' "$body" >"$file"
  chmod +x "$file"
}

deep_check() {  # runs deep-check on $tmp/$run/fuzz; output in $tmp/$run/out, status in $status
  status=0
  "$root/scripts/deep-check" --fuzzers "$tmp/$run/fuzz" --minutes 1 --jobs 2 --skip-sanitizers --skip-bench \
    --only '^(lyrics|webloc|timer_file|notch_url|duration_text)$' >"$tmp/$run/out" 2>&1 || status=$?
}

line_of() { grep -E "^$1 " "$tmp/$run/out" || true; }

# Every target fine, and a stale program beside them.
run=fine
for name in lyrics webloc timer_file notch_url duration_text; do
  fake "$name" good
done
fake removed_target stale
deep_check
check "a clean run passes" test "$status" -eq 0
check "a clean run ends with its verdict" test "$(tail -1 "$tmp/$run/out")" = "deep-check: passed"
for name in lyrics webloc timer_file notch_url duration_text; do
  check "$name has an ok line counting both passes" \
    grep -Eq "^$name +runs +200 +cov +42 +crashes 0 +ok$" "$tmp/$run/out"
done
check "a stale program is not run" test ! -e "$tmp/$run/stale-ran"
check "a stale program is named" grep -q "removed_target_fuzzer is no target" "$tmp/$run/out"

# One target of each kind of failure.
run=broken
fake lyrics good
fake webloc bad-dictionary
fake timer_file no-runs
fake notch_url crash
deep_check
check "a broken run fails" test "$status" -eq 1
check "a broken run ends with its verdict" test "$(tail -1 "$tmp/$run/out")" = "deep-check: FAILED"
check "the good target keeps its line" grep -Eq ' ok$' <<<"$(line_of lyrics)"
check "a fuzzer's error exit fails" grep -q 'FAILED: the fuzzer ended with status 1' <<<"$(line_of webloc)"
check "no runs fails" grep -q 'FAILED: no runs' <<<"$(line_of timer_file)"
check "a crash fails" grep -Eq 'crashes 1 +FAILED: crash inputs' <<<"$(line_of notch_url)"
check "a target without a program fails" grep -q 'FAILED: not built' <<<"$(line_of duration_text)"

if [ "$failures" -ne 0 ]; then
  echo "--- fine run"; cat "$tmp/fine/out"
  echo "--- broken run"; cat "$tmp/broken/out"
  exit 1
fi
echo "deep-check verdicts: all checks passed"
