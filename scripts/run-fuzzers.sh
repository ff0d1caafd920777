#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for the given seconds each. New inputs go to
# the build folder; the seed corpus in tests/fuzz/corpus/ is only read. A crash
# leaves its input in <build>/fuzz-crashes/: add it to the target's corpus once fixed.
set -euo pipefail
build=${1:?fuzz build folder}
seconds=${2:-60}
cd "$(dirname "$0")/.."
mkdir -p "$build/fuzz-crashes"
failed=()
for fuzzer in "$build"/fuzz_*; do
  name=${fuzzer##*/fuzz_}
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  # Leaks are the sanitizer build's to find; here a run stops only on a crash or a hang.
  if ! ASAN_OPTIONS=detect_leaks=0 "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=262144 -print_final_stats=0 -artifact_prefix="$build/fuzz-crashes/$name-" \
      "$work" "tests/fuzz/corpus/$name" >"$build/fuzz-$name.log" 2>&1; then
    tail -30 "$build/fuzz-$name.log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: every target ran ${seconds}s without a crash"
