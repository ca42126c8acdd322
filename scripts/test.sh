#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test through CTest.
#   --sanitize  also build the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
#               in a second folder (<build>-asan) and run every test there
#   --fuzz      also build the fuzzers (clang, <build>-fuzz) and run each for a short while
# Both are on when CI=true. Other arguments go to every ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sanitize=0
fuzz=0
[ "${CI:-}" = true ] && sanitize=1 && fuzz=1
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --fuzz) fuzz=1 ;;
    *) ctest_args+=("$arg") ;;
  esac
done

bash scripts/setup.sh

build=${ZORVAK_BUILD_DIR:-build}
jobs=$(nproc)

stamp() { echo "test.sh: $* ($(date +%T))"; }
# Every pass runs even when an earlier one fails; the status says whether all passed.
failed=()
run_tests() {
  local name=$1 dir=$2
  shift 2
  local start=$SECONDS
  (cd "$dir" && ctest -j "$jobs" --output-on-failure "$@") || failed+=("$name")
  stamp "$name tests took $((SECONDS - start)) s"
}

stamp "plain build in $build"
start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAK_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
stamp "plain build took $((SECONDS - start)) s"
run_tests plain "$build" --timeout 600 "${ctest_args[@]}"

if [ "$sanitize" -eq 1 ]; then
  asan_build="$build-asan"
  stamp "sanitizer build in $asan_build"
  start=$SECONDS
  cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAK_WERROR=ON \
    -DZORVAK_SANITIZE=ON >/dev/null
  cmake --build "$asan_build" -j "$jobs"
  stamp "sanitizer build took $((SECONDS - start)) s"
  # Leaks are detected; the suppressions name only system libraries' one-time allocations.
  # strict_string_checks stays off: libxkbcommon hands strndup unterminated names, which is legal.
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
  # The soak tests bound resident memory, which ASan's quarantine of freed blocks
  # grows by design; they run in the plain pass, and LeakSanitizer covers leaks here.
  run_tests sanitizer "$asan_build" --timeout 600 -LE soak "${ctest_args[@]}"
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi

if [ "$fuzz" -eq 1 ]; then
  fuzz_build="$build-fuzz"
  stamp "fuzzers in $fuzz_build"
  start=$SECONDS
  cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DZORVAK_FUZZ=ON -DZORVAK_FUZZ_SECONDS="${ZORVAK_FUZZ_SECONDS:-45}" >/dev/null
  cmake --build "$fuzz_build" -j "$jobs"
  stamp "fuzz build took $((SECONDS - start)) s"
  run_tests fuzz "$fuzz_build" -L fuzz "${ctest_args[@]}"
fi

if [ ${#failed[@]} -gt 0 ]; then
  stamp "failed: ${failed[*]}"
  exit 1
fi
stamp "all passed"
