#!/usr/bin/env bash
# Runs one fuzzer: run_fuzzer.sh FUZZER OUT --max-len BYTES [--seeds FOLDER]... [--dict FILE]
#
# Without QUINTRAL_FUZZ_SECONDS (make test): QUINTRAL_FUZZ_SMOKE_SECONDS (default 3) seconds
# from the seeds alone, with a fixed random seed, in a corpus folder made afresh.
# With QUINTRAL_FUZZ_SECONDS=N (make fuzz): N seconds on the corpus kept in OUT/corpus, which
# grows from run to run.
# Either way an input that fails is kept in OUT/crashes/, the fuzzer's own report goes to
# OUT/last-run.log (its tail is shown on a failure), and the fuzzer works in a private folder
# under OUT/tmp, which must be gone again when it ends. OUT/summary.txt gives the runs, the
# coverage reached (libFuzzer's cov and ft), the corpus and its largest input.
set -euo pipefail

fuzzer=$1
out=$2
shift 2
seeds=()
dict=()
max_len=
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) [ -d "$2" ] && seeds+=("$2"); shift 2 ;;
    --dict) dict=("-dict=$2"); shift 2 ;;
    --max-len) max_len=$2; shift 2 ;;
    *) echo "run_fuzzer.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
name=$(basename "$fuzzer")
[ -n "$max_len" ] || { echo "run_fuzzer.sh: --max-len is missing" >&2; exit 2; }
mkdir -p "$out/crashes"
out=$(cd "$out" && pwd -P)

if [ -n "${QUINTRAL_FUZZ_SECONDS:-}" ]; then
  seconds=$QUINTRAL_FUZZ_SECONDS
  corpus=$out/corpus
  mkdir -p "$corpus"
  fixed_seed=()
else
  seconds=${QUINTRAL_FUZZ_SMOKE_SECONDS:-3}
  corpus=$out/smoke-corpus
  rm -rf "$corpus"
  mkdir -p "$corpus"
  fixed_seed=(-seed=1)
fi

rm -rf "$out/tmp"
mkdir -p "$out/tmp"
log=$out/last-run.log
status=0
TMPDIR=$out/tmp "$fuzzer" "${fixed_seed[@]}" "${dict[@]}" -max_len="$max_len" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$out/crashes/" \
  "$corpus" "${seeds[@]}" > "$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
# The coverage of the last status line ("#RUNS DONE cov: N ft: N corp: ..."), and the largest
# input the corpus holds.
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
summary=$out/summary.txt
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$name: FAILED (status $status) after ${runs:-?} runs; the input is in $out/crashes/, the report in $log" | tee "$summary"
  exit 1
fi
if [ -n "$(ls -A "$out/tmp")" ]; then
  echo "$name: FAILED: the fuzzer left files behind in $out/tmp" | tee "$summary"
  exit 1
fi
rmdir "$out/tmp"
echo "$name: ${runs:-?} runs in $seconds s, no fault; ${coverage:-no coverage reported}; corpus $(ls "$corpus" | wc -l) inputs, the largest ${largest:-0} bytes" | tee "$summary"
