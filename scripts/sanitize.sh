#!/usr/bin/env bash
# Builds the project and its tests with sanitizers and runs them. Every report fails its test.
#   scripts/sanitize.sh [ctest arguments]
#       AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/, the whole suite.
#   scripts/sanitize.sh --thread [ctest arguments]
#       ThreadSanitizer into build-tsan/, the test programs that start threads.
#   scripts/sanitize.sh --compile [build folder]
#       Only compiles, with both sanitizers' flags and -Werror, every file whose code differs
#       under a sanitizer, taking the other flags from the build folder's compile_commands.json
#       (build/ unless given). Quick enough for CI.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=address
case "${1:-}" in
  --thread) mode=thread; shift ;;
  --compile) mode=compile; shift ;;
esac

address_flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# The sanitizers' instrumentation makes GCC see uninitialised reads inside std::regex that are none.
address_flags+=" -Wno-error=maybe-uninitialized"
thread_flags="-fsanitize=thread -fno-omit-frame-pointer -Wno-error=maybe-uninitialized"

if [ "$mode" = compile ]; then
  exec python3 scripts/sanitize_compile.py "${1:-build}" "$address_flags" "$thread_flags"
fi

./scripts/setup.sh
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
jobs=${SANITIZE_JOBS:-$(nproc)}

if [ "$mode" = address ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$address_flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build build-asan -j "$jobs"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build-asan
  # The running saves' kill test takes some 850 s under AddressSanitizer on a loaded machine.
  ctest --output-on-failure -j "$jobs" --timeout 1800 "$@"
  exit
fi

# The test programs that start threads, with what they cover: the slabs' lock; the running
# save's worker, the collection saver and the close racing a write; saves killed in the middle;
# the instance watch and calls handed to the main thread; the drive watch in the folder dialog;
# the wait window's own thread; a window closed from another thread; a deep scan on a thread with
# a small stack; the carriers' questions and their overseer; the print job handed to the spooler
# from a thread of its own; and the session-manager client in the program itself.
programs=(platform_system_SlabsTest catalogue_CollectionSaveTest
          catalogue_SaveKillTest platform_gui_MessageLoopTest controls_DirDialogTest
          catalogue_WaitWindowXTest calendar_NoWindowManagerXTest catalogue_ScanFolderTest
          platform_system_FileSystemTest printing_PrintQueueXTest)
roads=(e2e_session_end)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$thread_flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$jobs" --target "${programs[@]}" pelorin test_session_manager
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
cd build-tsan
labels=$(IFS='|'; echo "^(${programs[*]})\$")
# The running saves' kill test forks a thousand saves: under ThreadSanitizer some 850 s on a quiet
# machine and more than 1800 s beside other builds and tests.
status=0
ctest --output-on-failure -j "$jobs" --timeout 3600 -L "$labels" "$@" || status=$?
ctest --output-on-failure --timeout 1200 -R "^($(IFS='|'; echo "${roads[*]}"))\$" "$@" || status=$?
exit "$status"
