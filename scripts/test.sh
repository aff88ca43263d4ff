#!/usr/bin/env bash
# Sets up everything on a fresh machine and runs every test: the C++ suite
# through ctest, the Python suite through pytest, the C++ suite again under
# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer without
# the long Exhaustive* cases, and a short run of every libFuzzer target.
#
#   KELBO_SANITIZE=0     skip the sanitizer build and run
#   KELBO_FUZZ_SMOKE=0   skip the fuzz smoke run (it is skipped anyway without clang++)
#   KELBO_PYTHON=...     interpreter to build the extension for (default: 3.13 when present)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
started=$SECONDS
phase() { echo "== [$(( (SECONDS - started) / 60 ))m$(( (SECONDS - started) % 60 ))s] $*"; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# System packages: compilers, GoogleTest, Google Benchmark.
need=()
for pkg in g++ libgtest-dev libbenchmark-dev ccache; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${need[@]}"
fi
# clang brings libFuzzer for the fuzz smoke run and compiles the sanitizer
# build; without it the fuzz run is skipped and g++ builds the sanitizer run.
if { [ "${KELBO_FUZZ_SMOKE:-1}" != "0" ] || [ "${KELBO_SANITIZE:-1}" != "0" ]; } && ! command -v clang++ >/dev/null 2>&1; then
  { as_root apt-get update -qq && DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq clang; } ||
    echo "== clang could not be installed; the fuzz smoke run will be skipped"
fi

# Python: prefer CPython 3.13, fall back to any python3 >= 3.11.
pick_python() {
  if [ -n "${KELBO_PYTHON:-}" ]; then echo "$KELBO_PYTHON"; return; fi
  for cand in python3.13 /usr/bin/python3.13 /root/.pyenv/versions/3.13*/bin/python3 "$HOME"/.pyenv/versions/3.13*/bin/python3 python3; do
    if command -v "$cand" >/dev/null 2>&1 && "$cand" -c 'import sys, venv; assert sys.version_info >= (3, 11)' 2>/dev/null; then
      command -v "$cand"; return
    fi
  done
  echo "no CPython >= 3.11 found" >&2; exit 1
}
py=$(pick_python)
echo "== Python: $("$py" --version) ($py)"

venv="$root/.venv"
if [ ! -x "$venv/bin/python" ] || ! "$venv/bin/python" -c 'import sys; sys.exit(0)'; then
  rm -rf "$venv"
  "$py" -m venv "$venv"
fi
"$venv/bin/python" -m pip install -q --upgrade pip
"$venv/bin/python" -m pip install -q cmake ninja pybind11 "scikit-build-core>=0.10"
# The Python module and the C++ tests compile the core with the same flags
# (warnings as errors in both): ccache compiles it once for the two.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR="$root/build/ccache" CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
phase "Building and installing the Python package"
"$venv/bin/python" -m pip install -q -Ccmake.define.KELBO_WERROR=ON ".[test,docs,plot,tables,progress]"

cmake="$venv/bin/cmake"
jobs=$(nproc 2>/dev/null || echo 2)
configure_cpp() {
  local dir=$1; shift
  "$cmake" -S . -B "$dir" -G Ninja -DCMAKE_MAKE_PROGRAM="$venv/bin/ninja" \
    -DKELBO_BUILD_TESTS=ON -DKELBO_BUILD_PYTHON=OFF -DKELBO_WERROR=ON "$@" >/dev/null
}
run_ctest() {
  local dir=$1 exclude=$2
  phase "C++ tests ($dir)"
  "$venv/bin/ctest" --test-dir "$dir" --output-on-failure -j "$jobs" ${exclude:+-E "$exclude"}
}
# The sanitizer and fuzz builds compile while single-threaded steps (the Python
# tests, the documentation, the sanitizer run's short test processes) leave a
# core idle. Their output goes to a log, shown when the build fails.
background=()
trap 'for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
build_in_background() {  # dir target log
  "$venv/bin/ninja" -C "$1" -j "$jobs" "$2" >"$3" 2>&1 &
  background+=($!)
  built_by=$!
}
finish_build() {  # pid log
  if ! wait "$1"; then
    tail -n 60 "$2"
    echo "build failed; its log: $2" >&2
    exit 1
  fi
}

phase "C++ tests (build/tests): building"
configure_cpp build/tests
"$cmake" --build build/tests -j "$jobs"
run_ctest build/tests ""

# The C and C++ examples, built out of tree against the package installed to a
# temporary prefix (CMake config and pkg-config), run, and their output checked.
phase "Examples against the installed package"
prefix=$(mktemp -d)
"$cmake" --install build/tests --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libkelbo.so | head -n 1)")
"$cmake" -S examples -B build/examples -G Ninja -DCMAKE_MAKE_PROGRAM="$venv/bin/ninja" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" --fresh >/dev/null
"$cmake" --build build/examples -j "$jobs" >/dev/null
for program in equity_c equity_c_static equity_cpp; do
  expected=examples/expected/${program%_static}.txt
  diff -u "$expected" <(build/examples/$program) || { echo "$program: output differs from $expected" >&2; exit 1; }
done
# The shared library's SONAME carries the C ABI version the library reports.
abi=$(sed -n 's/.*C ABI version \([0-9]*\)$/\1/p' examples/expected/equity_c.txt)
[ -e "$libdir/libkelbo.so.$abi" ] || { echo "no libkelbo.so.$abi in $libdir" >&2; ls "$libdir" >&2; exit 1; }
if command -v pkg-config >/dev/null 2>&1; then
  # shellcheck disable=SC2046
  cc -Wall -Wextra -Werror examples/equity.c -o build/examples/equity_pkgconfig \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs kelbo)
  diff -u examples/expected/equity_c.txt <(LD_LIBRARY_PATH="$libdir" build/examples/equity_pkgconfig)
fi
rm -rf "$prefix"

sanitize_build=
if [ "${KELBO_SANITIZE:-1}" != "0" ]; then
  sanitize=(-DKELBO_SANITIZE=ON -DKELBO_DISPATCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  # clang compiles the instrumented build in a third of g++'s time, and line
  # tables are all a sanitizer report needs.
  if command -v clang++ >/dev/null 2>&1; then
    sanitize+=(-DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")
  fi
  phase "Sanitizer build started (build/sanitize.log)"
  configure_cpp build/sanitize "${sanitize[@]}"
  build_in_background build/sanitize all build/sanitize.log
  sanitize_build=$built_by
fi

phase "Python tests"
(cd "$root/tests/python" && "$venv/bin/python" -m pytest -q "$root/tests/python")

# The documentation site: it builds without a warning or a dangling reference,
# and every example in its pages and docstrings runs as a doctest (the C and C++
# programs it shows are examples/, checked above).
phase "Documentation"
docs_out="$root/build/docs"
mkdir -p "$docs_out"
sphinx=("$venv/bin/python" -m sphinx -W -n -q --keep-going -d "$docs_out/doctrees")
"${sphinx[@]}" -E -b html docs "$docs_out/html"  # -E: every page read afresh, no warning hides in a cache
"${sphinx[@]}" -b doctest docs "$docs_out/doctest"

# The fuzz targets (range texts, card text, the C ABI entry points that take
# arrays and counts) build while the sanitizer run's tests run.
fuzz_build=
fuzz_smoke=${KELBO_FUZZ_SMOKE:-1}
if [ "$fuzz_smoke" != "0" ] && ! command -v clang++ >/dev/null 2>&1; then
  phase "Fuzz smoke run skipped: clang++ not available"
  fuzz_smoke=0
fi
start_fuzz_build() {
  "$cmake" -S . -B build/fuzz -G Ninja -DCMAKE_MAKE_PROGRAM="$venv/bin/ninja" -DCMAKE_CXX_COMPILER=clang++ \
    -DKELBO_FUZZ=ON -DKELBO_DISPATCH=OFF -DKELBO_BUILD_PYTHON=OFF -DKELBO_WERROR=ON >/dev/null
  build_in_background build/fuzz kelbo_fuzzers build/fuzz.log
  fuzz_build=$built_by
}

if [ -n "$sanitize_build" ]; then
  phase "Sanitizer build: waiting for it to finish"
  finish_build "$sanitize_build" build/sanitize.log
  [ "$fuzz_smoke" != "0" ] && start_fuzz_build
  # Leak checking is part of the address sanitizer on Linux; asked for explicitly all the same.
  ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" UBSAN_OPTIONS="print_stacktrace=1" \
    run_ctest build/sanitize 'Exhaustive'
fi

# A few seconds of every libFuzzer target; the long campaigns are run by hand.
if [ "$fuzz_smoke" != "0" ]; then
  [ -n "$fuzz_build" ] || start_fuzz_build
  phase "Fuzz smoke run: waiting for the fuzz build"
  finish_build "$fuzz_build" build/fuzz.log
  mkdir -p build/fuzz/artifacts
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    dict=()
    case $name in fuzz_holdem_range | fuzz_plo_range) dict=(-dict=fuzz/range.dict) ;; esac
    log=build/fuzz/artifacts/$name.log
    # Inputs that once failed (fuzz/regressions/<target>) run first; new
    # inputs go to the scratch corpus, never into the source tree.
    corpus=(build/fuzz/smoke-corpus/$name)
    mkdir -p "${corpus[0]}"
    [ -d "fuzz/regressions/$name" ] && corpus+=("fuzz/regressions/$name")
    if "$target" "${dict[@]}" -seed=1 -runs=20000 -max_total_time=8 -max_len=256 -timeout=30 \
        -artifact_prefix=build/fuzz/artifacts/ "${corpus[@]}" >"$log" 2>&1; then
      echo "-- $name: $(grep -E '^Done' "$log")"
    else
      tail -n 40 "$log"
      echo "fuzz smoke run of $name failed; reproducer in build/fuzz/artifacts/" >&2
      exit 1
    fi
  done
fi
phase "All tests passed"
