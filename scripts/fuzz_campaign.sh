#!/usr/bin/env bash
# Long libFuzzer campaigns, one target after another (the short smoke run is
# part of scripts/test.sh). Needs clang++.
#
#   bash scripts/fuzz_campaign.sh [RUNS] [TARGET ...]
#
# RUNS inputs per target (default 10000000); the targets default to all of
# them (fuzz_*). Each target keeps its corpus in build/fuzz/corpus/<target>,
# so a later campaign starts where the last one stopped; reproducers of
# findings land in build/fuzz/artifacts/ and the script stops at the first.
# On a shared machine run it as `nice -n 19 bash scripts/fuzz_campaign.sh`: the
# hang limit is generous, since a niced run may wait long for the processor.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
shift || true
cmake=$(command -v cmake || echo .venv/bin/cmake)
"$cmake" -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKELBO_FUZZ=ON -DKELBO_DISPATCH=OFF -DKELBO_BUILD_PYTHON=OFF \
  -DKELBO_WERROR=ON >/dev/null
"$cmake" --build build/fuzz -j 2 --target kelbo_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for path in build/fuzz/fuzz/fuzz_*; do
    [ -f "$path" ] && [ -x "$path" ] && targets+=("$(basename "$path")")
  done
fi

mkdir -p build/fuzz/artifacts
for name in "${targets[@]}"; do
  dict=()
  case $name in fuzz_holdem_range | fuzz_plo_range) dict=(-dict=fuzz/range.dict) ;; esac
  corpus=build/fuzz/corpus/$name
  log=build/fuzz/artifacts/$name.campaign.log
  mkdir -p "$corpus"
  regressions=()  # inputs that once failed, kept in the source tree
  [ -d "fuzz/regressions/$name" ] && regressions=("fuzz/regressions/$name")
  echo "== $name: $runs inputs"
  if ! build/fuzz/fuzz/"$name" "${dict[@]}" -runs="$runs" -max_len=256 -timeout=300 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/ "$corpus" "${regressions[@]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$name: finding; reproducer in build/fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E '^Done|stat::number_of_executed_units' "$log"
done
