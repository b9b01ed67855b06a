#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for the given time, several side by side.
#   scripts/fuzz.sh [seconds per harness, default 600] [harness ...]   (FUZZ_JOBS: how many side by side;
#   FUZZ_TIMEOUT: seconds an input may take, default 1; more on a loaded machine)
# Per harness it prints the executions, the coverage and any crash; crash inputs land in
# build-fuzz/artifacts/<harness>/ (copy them to fuzz/corpus/<harness>/ as regression inputs).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-600}
shift || true
./scripts/setup.sh --fuzz
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELORIN_FUZZ=ON -DPELORIN_TESTS=OFF -DPELORIN_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
jobs=${FUZZ_JOBS:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin
run_one() {
  local t=$1 work=build-fuzz/corpus/$1 art=build-fuzz/artifacts/$1/
  mkdir -p "$work" "$art"
  build-fuzz/fuzz/fuzz_$t -max_total_time="$secs" -timeout="${FUZZ_TIMEOUT:-1}" -rss_limit_mb=2560 \
    -artifact_prefix="$art" -print_final_stats=1 "$work" "fuzz/corpus/$t" \
    > "build-fuzz/$t.log" 2>&1 || true
}
export -f run_one; export secs FUZZ_TIMEOUT
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
status=0
printf '%-18s %12s %8s %8s  %s\n' harness executions cov ft result
for t in "${targets[@]}"; do
  log=build-fuzz/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo -)
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo -)
  crashes=$(ls build-fuzz/artifacts/$t/ 2>/dev/null | wc -l)
  result=ok
  if [ "$crashes" -gt 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|ALARM: working on the last Unit' "$log"; then
    result="FAULT ($crashes inputs, see $log)"; status=1
  fi
  printf '%-18s %12s %8s %8s  %s\n' "$t" "${execs:-0}" "${cov:--}" "${ft:--}" "$result"
done
exit $status
