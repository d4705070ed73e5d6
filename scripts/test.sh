#!/usr/bin/env bash
# Installs what is needed, builds, runs the pure-logic tests under ASan+UBSan,
# the real-time exchange tests under ThreadSanitizer, then every test under
# CTest (fuzz corpora are replayed there too).
# Prints how long each step took; CTest's summary line comes last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
t0=$(date +%s)
# What the checkout holds beside the tracked files before the run: the run must
# leave nothing more there (its trees are ignored).
untracked() { git -C "$root" ls-files --others --exclude-standard 2>/dev/null | sort; }
untracked_before=$(untracked)
# Nor may its tests leave anything in the user's own config, data, state and
# cache folders or the system temporary folder (scripts/outside-folders.sh,
# from the end of the main build on). Every test entry has folders of its
# own (test/private-folders.sh); whatever else the run makes honours TMPDIR,
# a folder of the run's in the build tree, removed at its end. On a machine
# where other jobs of the same user run meanwhile, what they make is listed too.
export PELLAVO_SYSTEM_TMP=${TMPDIR:-/tmp}
# The look checks must keep their studios' homes in the system's folder (the
# sockets' paths stay within 108 bytes): their folders there carry this run's
# mark, so that a second run on the machine tells its own from another's.
export PELLAVO_RUN_MARK=${PELLAVO_RUN_MARK:-$(od -An -N2 -tx1 /dev/urandom | tr -d ' \n')}
outside_before=$build/outside-before.txt
run_tmp=$build/rt
rm -rf "$run_tmp" "$build/th"
mkdir -p "$run_tmp"
export TMPDIR=$run_tmp
# Mesa keeps compiled shaders in the user's cache unless told otherwise; a
# process of the run that reaches GL before its private folders are in place
# (a check's studio, a stage's helper) would leave them there.
export MESA_SHADER_CACHE_DISABLE=true
# Four build trees share the compiler cache (main, ASan, TSan, fuzz): it must
# hold them all, or each stage evicts what the next run needs. Set once here so
# that every stage trims the cache to the same size.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Qt Test names the clone's own folders in two definitions no test may read
# (a test finds the tree through PELLAVO_SOURCE_DIR, which is hashed): left
# out of the cache's hash, test objects hit the cache from any clone, and one
# that read them would find an older clone's folder.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-24G}
# A miss in the cache's usual mode runs the preprocessor first, only to hash
# its output: half a second a file, some 8 % of a cold build. The depend mode
# hashes the headers the compiler itself lists, as a hit in the direct mode does.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
# The run should end within PELLAVO_CI_MINUTES (CI stops it at 90): what is
# left after the builds, less what the tests take, goes to fuzzing.
deadline=$(( t0 + ${PELLAVO_CI_MINUTES:-55} * 60 ))
tests_reserve=$(( ${PELLAVO_TESTS_MINUTES:-12} * 60 ))
# Every tree is configured alike (see scripts/build.sh).
export PELLAVO_CI_ARGS=${PELLAVO_CI_ARGS:--DPELLAVO_PCH=ON -DPELLAVO_UNITY=ON}
# Every build of the run (main, sanitizers, fuzzers) fails on a compiler warning.
export PELLAVO_WERROR=${PELLAVO_WERROR:-ON}
"$root/scripts/install-deps.sh"
t1=$(date +%s)
# Named once ccache is there: the stages that run with a private home (the
# fuzzers) keep the user's compiler cache.
export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
# The fuzz stage builds the libraries of every fuzzer a second time, with clang
# and the sanitizers. On a machine of fewer than four cores that alone is about
# twenty minutes from a cold cache, more than the budget has: there the corpora
# are replayed by the main tree's tests instead (PELLAVO_FUZZ_STAGE=1 asks for
# the fuzzers anyway), and the sanitizer stage builds only its own tests.
if [ -z "${PELLAVO_FUZZ_STAGE:-}" ]; then
  PELLAVO_FUZZ_STAGE=1
  [ "$(nproc)" -ge 4 ] || PELLAVO_FUZZ_STAGE=0
fi
# Otherwise the fuzz stage runs every corpus under the sanitizers, so the main
# tree need not build a second, plain replay of each.
replay=ON
[ "$PELLAVO_FUZZ_STAGE" = 0 ] || replay=OFF
# CI builds no benchmarks (they run on demand); a developer's tree keeps them.
bench=${PELLAVO_BENCH:-ON}
[ -z "${CI:-}" ] || bench=${PELLAVO_BENCH:-OFF}

# The sanitizer trees: where they are and how each is configured.
asan_dir=${PELLAVO_ASAN_DIR:-$root/build-asan}
tsan_dir=${PELLAVO_TSAN_DIR:-$root/build-tsan}
# Without fuzzers the ASan+UBSan tree holds the sanitizers' tests alone, which
# need neither the fuzzers' coverage nor optimization; a quarter less to
# compile (649 against 876 CPU-seconds from a cold cache). Its precompiled
# headers take another quarter off (500 against 658).
asan_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLAVO_SANITIZE=ON -DPELLAVO_OPT=-O0)
tsan_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLAVO_TSAN=ON)
# A configure is one process of some fifty seconds, and there are three: the
# sanitizer trees are configured beside the main tree's, not each on its own
# later with the other cores idle. configure_tree DIR CMAKE-ARGS... (the
# compiler from CC and CXX), in the background; the stage waits for it.
declare -A configuring=()
configure_tree() {
  local dir=$1
  shift
  [ ! -f "$dir/build.ninja" ] || return 0
  mkdir -p "$dir"
  rm -f "$dir/configure.rc"
  # The status goes to a file: on a busy machine the configure's process number
  # can be taken by another process before the stage waits, and the shell then
  # no longer knows it as its child.
  ( cmake -S "$root" -B "$dir" -G Ninja -DPELLAVO_BENCH=OFF $PELLAVO_CI_ARGS "$@" > "$dir/configure.log" 2>&1
    echo $? > "$dir/configure.rc" ) &
  configuring[$dir]=$!
}
if [ "${PELLAVO_SANITIZE_STAGE:-1}" != 0 ] && [ "$PELLAVO_FUZZ_STAGE" = 0 ]; then
  CC=clang CXX=clang++ configure_tree "$asan_dir" "${asan_args[@]}"
fi
[ "${PELLAVO_TSAN_STAGE:-1}" = 0 ] || configure_tree "$tsan_dir" "${tsan_args[@]}"
# The main tree's tests print no traces (the sanitizer trees do, and keep
# their line tables): it is built without debug information.
"$root/scripts/build.sh" -DPELLAVO_FUZZ_REPLAY=$replay -DPELLAVO_BENCH=$bench -DPELLAVO_CTEST_PER_BINARY=ON \
  -DPELLAVO_DEBUG=${PELLAVO_DEBUG:--g0}
t2=$(date +%s)
"$root/scripts/outside-folders.sh" record "$outside_before"
status=0
# What failed, named again at the end: the log's tail is often all that is shown.
failed=()
fail() { status=1; failed+=("$1"); }

# The source checks take one core each and read only the main tree (the views'
# English check runs its studio binary, one window at a time): they run
# beside the sanitizer stages, whose configure steps leave cores idle too, and
# report after them. check FILE LABEL COMMAND...
checks=()
check() {
  local file=$build/check-$1 label=$2
  shift 2
  checks+=("$file" "$label")
  ( if "$@" > "$file.log" 2>&1; then echo 0; else echo 1; fi > "$file.rc" ) &
}
# Every localized text has its English entry.
check strings "missing strings" python3 "$root/scripts/missing-strings.py"
# Every library says what it holds in a comment above its definition.
check libcomments "library comments" python3 "$root/scripts/check-library-comments.py"
# Each target includes only headers of libraries it links, and areas depend one way.
check includes "include check" python3 "$root/scripts/check-includes.py" "$build"
# No function hands out a mutable reference to a static of its own unless the
# allow-list says why it must stay process-wide; the counts by kind are printed.
check statics "static state check" python3 "$root/scripts/check-static-state.py"
# Every wait in a test waits for its event: no loop bounded by a count of
# round trips, no sleep used as a wait, no Qt deadline short of the test's own.
check testwaits "test waits that do not wait for their event" python3 "$root/scripts/check-test-waits.py"
# No test reads Qt Test's folder definitions, which the compiler cache leaves
# out of its hash (above): a cached object would name another clone's folder.
check testcasedirs "tests reading Qt Test's folder definitions" \
  bash -c "! git -C '$root' grep -n -E 'QT_TESTCASE_(SOURCE|BUILD)DIR|QFINDTESTDATA' -- '*.cpp' '*.h'"
# Every library is linked into the studio or named in the README's "not yet" list.
check linked "link check" python3 "$root/scripts/check-linked.py" "$build"
# Every CTest entry runs with private folders.
check testfolders "test entries without private folders" python3 "$root/scripts/check-test-folders.py" "$build"
# No artefact in git: no tracked file that .gitignore leaves out, no picture
# outside the resources, the tests' fixtures and the docs.
check committed "artefacts in git" "$root/scripts/check-committed.sh"
# Five statements of the studio's wiring, chosen at random, each deleted in
# turn: the wiring tests (the studio's and the editor's) must fail on every
# one that still compiles. Its own folder; the main tree is only read.
check wiringmutations "wiring deletions the wiring test passes" env PELLAVO_BUILD_DIR="$build" \
  PELLAVO_MUTATION_DIR="${PELLAVO_MUTATION_DIR:-$root/build-mutations}" "$root/scripts/wiring-mutations.sh" 5
# Every view of the snapshot list and the labs' views, in both languages and
# both looks, is readable as drawn: text contrast against the picture behind
# it (also of the words the engine draws into the pictures the monitors, the
# canvas and the scene tiles show), no text cut short, no stock control in the platform's shapes, no picture
# view black, in Turkish no English word and no wrong suffix after the
# studio's name; its English runs show English only, naming any text the
# table lacks, those chosen at run time too. Several views are drawn at once.
check views "the views' English texts, contrast, cut texts, native controls, pictures and Turkish" \
  env PELLAVO_STRINGS_CHECK=1 PELLAVO_LOOK_CHECK=1 "$root/scripts/ui-snapshots.sh" "$build/look-views"

# Builds the test binaries listed in a file (and any further targets named in
# STAGE_EXTRA) into their own folder with a sanitizer and runs them:
# sanitizer_stage LABEL FOLDER LIST ENV CMAKE-ARGS...
sanitizer_stage() {
  local label=$1 dir=$2 list=$3 env=$4
  shift 4
  local targets t
  local keep_large
  keep_large=${PELLAVO_SANITIZE_ALL:-$([ "$(nproc)" -ge 4 ] && echo 1 || echo 0)}
  mapfile -t targets < <(grep -v '^\s*#' "$root/scripts/$list" | grep -v '^\s*$' \
    | awk -v all="$keep_large" '$2 != "large" || all != 0 { print $1 }')
  # A tree not configured in the background yet is configured now.
  [ -n "${configuring[$dir]:-}" ] || configure_tree "$dir" "$@"
  if [ -n "${configuring[$dir]:-}" ]; then
    wait "${configuring[$dir]}" 2>/dev/null || true
    [ "$(cat "$dir/configure.rc" 2>/dev/null)" = 0 ] || { cat "$dir/configure.log"; fail "$label configure"; return 0; }
    unset "configuring[$dir]"
    grep -A8 '^CMake Warning' "$dir/configure.log" || true
  fi
  cmake --build "$dir" -j "$(nproc)" --target pellavo_resources "${targets[@]}" ${STAGE_EXTRA:-} > "$dir/build.log" 2>&1 \
    || { tail -50 "$dir/build.log"; fail "$label build"; }
  # Up to STAGE_JOBS binaries at once (one at a time unless set), each into its
  # own log, shown in the list's order.
  local jobs=${STAGE_JOBS:-1} pids=() done_pid
  for t in "${targets[@]}"; do
    [ -x "$dir/bin/$t" ] || continue
    # From the tree's own folder, as CTest runs them: a test that writes to
    # its working folder must not write into the checkout.
    ( cd "$dir" && if env QT_QPA_PLATFORM=offscreen PELLAVO_RESOURCES="$dir/share/pellavo" $env \
        "$root/test/private-folders.sh" "$dir/th" "$t" "$dir/bin/$t" --gtest_brief=1 \
        > "$dir/$t.run.log" 2>&1; then echo 0; else echo 1; fi > "$dir/$t.rc" ) &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
      wait -n -p done_pid "${pids[@]}" || true
      mapfile -t pids < <(printf '%s\n' "${pids[@]}" | grep -vx "$done_pid")
    fi
  done
  [ "${#pids[@]}" -eq 0 ] || wait "${pids[@]}"
  for t in "${targets[@]}"; do
    [ -x "$dir/bin/$t" ] || { echo "== $t missing ($label)"; fail "$t missing ($label)"; continue; }
    echo "== $t ($label)"
    cat "$dir/$t.run.log"
    [ "$(cat "$dir/$t.rc")" = 0 ] || fail "$t ($label)"
  done
}

# The pure-logic libraries under AddressSanitizer and UBSan (PELLAVO_SANITIZE_STAGE=0 skips it).
# Where the fuzzers run, they are built in the fuzzers' clang tree together with
# the fuzzers: the libraries both need are compiled once, and the fuzz stage
# then only runs them.
fuzz_dir=${PELLAVO_FUZZ_DIR:-$root/build-fuzz}
asan_env="ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1"
if [ "${PELLAVO_SANITIZE_STAGE:-1}" != 0 ]; then
  if [ "$PELLAVO_FUZZ_STAGE" = 0 ]; then
    CC=clang CXX=clang++ STAGE_JOBS=$(nproc) sanitizer_stage "ASan+UBSan" "$asan_dir" \
      sanitize-targets.txt "$asan_env" "${asan_args[@]}"
  else
    "$root/scripts/fuzz-tree.sh" "$fuzz_dir" || fail "fuzz tree configure"
    extra=$(sed -n 's/^pellavo_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' "$root"/fuzz/*/CMakeLists.txt | tr '\n' ' ')
    # Pure logic, run side by side as CTest would.
    STAGE_JOBS=$(nproc) STAGE_EXTRA=$extra sanitizer_stage "ASan+UBSan" "$fuzz_dir" sanitize-targets.txt "$asan_env"
  fi
fi
t3=$(date +%s)

# The real-time exchange primitives under ThreadSanitizer (PELLAVO_TSAN_STAGE=0 skips it).
if [ "${PELLAVO_TSAN_STAGE:-1}" != 0 ]; then
  sanitizer_stage TSan "$tsan_dir" tsan-targets.txt \
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1" "${tsan_args[@]}"
fi
t4=$(date +%s)
wait
for ((i = 0; i < ${#checks[@]}; i += 2)); do
  cat "${checks[i]}.log"
  [ "$(cat "${checks[i]}.rc")" = 0 ] || fail "${checks[i + 1]}"
done

# Every fuzz target built with clang and run for a while (PELLAVO_FUZZ_STAGE=0 skips it).
if [ "$PELLAVO_FUZZ_STAGE" != 0 ]; then
  echo "== fuzzers"
  PELLAVO_FUZZ_DIR=$fuzz_dir PELLAVO_FUZZ_DEADLINE=$(( deadline - tests_reserve )) \
    "$root/test/private-folders.sh" "$fuzz_dir/th" fuzzers "$root/scripts/fuzz.sh" 2>&1 | tee "$fuzz_dir/fuzz.log" \
    || fail "fuzzers: $(sed -n 's/^== \(.*\) FAILED$/\1/p' "$fuzz_dir/fuzz.log" | tr '\n' ' ')"
fi
t5=$(date +%s)

cd "$build"
# On a machine of two or three cores a quarter of the cores idled through the
# tests, many of which wait on real time (recordings, peers, the sound
# server): one test more than cores fills that. Larger machines keep one a core.
test_jobs=$(nproc)
[ "$test_jobs" -ge 4 ] || test_jobs=$((test_jobs + 1))
ctest -j "$test_jobs" --output-on-failure --timeout 600 2>&1 | tee "$build/ctest.log" || true
grep -q '100% tests passed' "$build/ctest.log" || fail "ctest"
t6=$(date +%s)
# A failing binary's whole output can run to thousands of lines and the end of
# the log is what a reader sees first: repeat its failed checks last.
if ! grep -q '100% tests passed' "$build/ctest.log"; then
  echo "== failed checks"
  awk '/: Failure$|: error: / { n = 7 } /^\[  FAILED  \] [^ ]+\.[^ ]+ \(/ { n = 1 } n > 0 { print; n-- }' "$build/ctest.log" | head -120 || true
fi
left=$(comm -13 <(printf '%s\n' "$untracked_before") <(untracked) | grep -v '^$' || true)
if [ -n "$left" ]; then
  echo "== files the run left in the checkout"
  printf '%s\n' "$left" | head -40
  fail "files left in the checkout"
fi
# Nothing the run started may outlive it: a process still running from one of
# its trees (its executable, working folder or runtime folder there), a test's
# camera helper say, is named, ended and fails the run.
cd "$root"
trees=("$root" "$build" "$asan_dir" "$tsan_dir" "$fuzz_dir")
if ! python3 "$root/scripts/leftover-processes.py" "${trees[@]}"; then
  python3 "$root/scripts/leftover-processes.py" --end --quiet "${trees[@]}"
  fail "processes left running"
fi
# What the tests made stays in the build trees and goes with the run: the
# folders of entries killed outright, whose runner could not remove them.
rm -rf "$run_tmp" "$build/th" "$asan_dir/th" "$tsan_dir/th" "$fuzz_dir/th"
if ! "$root/scripts/outside-folders.sh" compare "$outside_before"; then
  fail "files made outside the run's trees"
fi
echo "install: $((t1 - t0)) s, build: $((t2 - t1)) s, asan: $((t3 - t2)) s, tsan: $((t4 - t3)) s, fuzzers: $((t5 - t4)) s, tests: $((t6 - t5)) s"
[ ${#failed[@]} -eq 0 ] || printf 'failed: %s\n' "${failed[@]}"
grep -E '^[0-9]+% tests passed' "$build/ctest.log" | tail -1
exit $status
