#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds.
#   run_target.sh [--fresh] FUZZER SEEDS WORK SECONDS
# The corpus grows in WORK/corpus (seeded from SEEDS, which is only read; with
# --fresh it is made anew first); an input that breaks a property or faults is
# kept in WORK/artifacts. Exits non-zero on a finding.
set -euo pipefail

fresh=0
if [ "${1:-}" = "--fresh" ]; then
  fresh=1
  shift
fi
fuzzer="$1" seeds="$2" work="$3" seconds="$4"

[ "$fresh" -eq 1 ] && rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true

log="$work/log.txt"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" >"$log" 2>&1 || status=$?

execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)"
inputs="$(find "$work/corpus" -type f | wc -l)"
findings="$(find "$work/artifacts" -type f | wc -l)"
echo "$(basename "$fuzzer"): ${execs:-?} runs in ${seconds} s, corpus ${inputs} inputs, findings ${findings} (exit ${status})"
if [ "$status" -ne 0 ]; then
  # The fault or broken property, and the input that shows it.
  grep -E 'ERROR|property broken|runtime error|SUMMARY|^artifact_prefix|Test unit written' "$log" || tail -n 30 "$log"
  echo "log: $log"
fi
exit "$status"
