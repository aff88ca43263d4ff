#!/usr/bin/env bash
# Sets up everything on a fresh machine and runs every test: the C++ suite
# through ctest and the Python suite through pytest.
#
#   KELBO_SANITIZE=1   also build and run the C++ tests under ASan+UBSan
#   KELBO_PYTHON=...   interpreter to build the extension for (default: 3.13 when present)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# System packages: compilers, GoogleTest, Google Benchmark.
need=()
for pkg in g++ libgtest-dev libbenchmark-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${need[@]}"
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
echo "== Building and installing the Python package"
"$venv/bin/python" -m pip install -q ".[test]"

cmake="$venv/bin/cmake"
jobs=$(nproc 2>/dev/null || echo 2)
run_cpp() {
  local dir=$1; shift
  echo "== C++ tests ($dir)"
  "$cmake" -S . -B "$dir" -G Ninja -DCMAKE_MAKE_PROGRAM="$venv/bin/ninja" \
    -DKELBO_BUILD_TESTS=ON -DKELBO_BUILD_PYTHON=OFF -DKELBO_WERROR=ON "$@" >/dev/null
  "$cmake" --build "$dir" -j "$jobs"
  "$venv/bin/ctest" --test-dir "$dir" --output-on-failure -j "$jobs"
}
run_cpp build/tests
if [ "${KELBO_SANITIZE:-0}" = "1" ]; then
  run_cpp build/sanitize -DKELBO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

echo "== Python tests"
cd "$root/tests/python"
"$venv/bin/python" -m pytest -q "$root/tests/python"
