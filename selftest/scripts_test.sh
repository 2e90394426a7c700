#!/usr/bin/env bash
# The scripts' handling of the user's environment (scripts/common.sh and run_clean.sh):
# VEXOTEST_JOBS; the report file a run names, removed by suite.sh and test.sh before
# anything else; the variables that steer GoogleTest or the suite, ignored and named by
# test.sh and by the ctest tests' wrapper (a run under an exported GTEST_FILTER still
# sees every case, one under a premature-exit file it cannot create passes); ldd's lines
# read whole, and the loader checks on libraries in a folder whose path holds a space; the
# search roots the install-search checks ignore; a build folder another generator made; an
# exported CDPATH; a stop signal sent to suite.sh or test.sh while it builds. Given the build folder,
# it also runs one of its programs through the wrapper, and ldd on its suite.
#   scripts_test.sh [BUILD]
set -euo pipefail
src="$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)"
build="${1:-}"
# Made absolute: the checks below change folders, and TMPDIR may be relative.
scratch="$(mktemp -d)"
scratch="$(CDPATH= cd -- "$scratch" && pwd)"
trap 'rm -rf -- "$scratch"' EXIT
source "$src/scripts/common.sh"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Not the caller's own steering variables: each check sets what it tests.
for name in $(vexotest_steering_variables); do unset "$name"; done

# VEXOTEST_JOBS: a whole number above 0, leading zeros allowed; empty or unset is one job
# per core; anything else stops with status 2 and names the value.
cores="$(nproc)"
while IFS='|' read -r given expected; do
  status=0
  got="$(if [ "$given" = "<unset>" ]; then unset VEXOTEST_JOBS; else export VEXOTEST_JOBS="$given"; fi
         vexotest_jobs 2>"$scratch/jobs.err"; echo "$jobs")" || status=$?
  if [ "$expected" = refused ]; then
    [ "$status" -eq 2 ] && grep -qF "not '$given'" "$scratch/jobs.err" ||
      fail "VEXOTEST_JOBS='$given': status $status, '$got', $(cat "$scratch/jobs.err")"
  else
    [ "$expected" = cores ] && expected="$cores"
    [ "$status" -eq 0 ] && [ "$got" = "$expected" ] ||
      fail "VEXOTEST_JOBS='$given': status $status, $got jobs, not $expected"
  fi
done <<'EOF'
<unset>|cores
|cores
4|4
03|3
0010|10
0|refused
00|refused
-1|refused
1.5|refused
 4|refused
four|refused
EOF

# The report file: the last --gtest_output= argument, else GTEST_OUTPUT; a folder's path
# (ending in /) and a format other than xml and json name none; no path is test_detail.
CDPATH= cd -- "$scratch"
while IFS='|' read -r environment arguments expected; do
  read -r -a args <<<"$arguments"
  got="$(if [ "$environment" = "<unset>" ]; then unset GTEST_OUTPUT; else export GTEST_OUTPUT="$environment"; fi
         vexotest_report_path "${args[@]}")"
  [ "$got" = "${expected//@/$scratch}" ] ||
    fail "report path of GTEST_OUTPUT='$environment' and '$arguments': '$got', not '${expected//@/$scratch}'"
done <<'EOF'
<unset>||
<unset>|--gtest_filter=A.B|
xml:/tmp/r.xml||/tmp/r.xml
json:r.json||@/r.json
xml||@/test_detail.xml
json||@/test_detail.json
xml:/tmp/r.xml|--gtest_output=json:/tmp/f.json|/tmp/f.json
<unset>|--gtest_output=xml:/tmp/a.xml --gtest_output=xml:sub/b.xml|@/sub/b.xml
<unset>|--gtest_output=xml:/tmp/reports/|
xml:/tmp/r.xml|--gtest_output=xml:/tmp/reports/|
<unset>|--gtest_output=yaml:/tmp/r.yaml|
|--gtest_filter=A.B|
<unset>|-gtest_output=xml:/tmp/r.xml|
EOF
# XML_OUTPUT_FILE, a path GoogleTest reads as xml:PATH when GTEST_OUTPUT is unset (set to
# the empty string, GTEST_OUTPUT asks for no report and still wins).
while IFS='|' read -r environment xml_output_file arguments expected; do
  read -r -a args <<<"$arguments"
  got="$(if [ "$environment" = "<unset>" ]; then unset GTEST_OUTPUT; else export GTEST_OUTPUT="$environment"; fi
         export XML_OUTPUT_FILE="$xml_output_file"
         vexotest_report_path "${args[@]}")"
  [ "$got" = "${expected//@/$scratch}" ] ||
    fail "report path of GTEST_OUTPUT='$environment', XML_OUTPUT_FILE='$xml_output_file' and '$arguments':" \
         "'$got', not '${expected//@/$scratch}'"
done <<'EOF'
<unset>|/tmp/b.xml||/tmp/b.xml
<unset>|b.xml||@/b.xml
<unset>|/tmp/reports/||
<unset>|||
json:/tmp/r.json|/tmp/b.xml||/tmp/r.json
|/tmp/b.xml||
<unset>|/tmp/b.xml|--gtest_output=json:/tmp/f.json|/tmp/f.json
EOF
CDPATH= cd -- "$src"

# Removing it: a file goes, the file a link names is emptied and the link stays, a
# folder stays, and the file GTEST_OUTPUT names stays when an argument names another.
report="$scratch/report.xml"
echo "an earlier run: everything passed" >"$report"
vexotest_clear_report check --gtest_output="xml:$report"
[ ! -e "$report" ] || fail "the report named by --gtest_output is still there"
echo "an earlier run" >"$report"
ln -s "$report" "$scratch/link.xml"
GTEST_OUTPUT="xml:$scratch/link.xml" vexotest_clear_report check
[ -L "$scratch/link.xml" ] && [ -f "$report" ] && [ ! -s "$report" ] ||
  fail "through a link, the report is not emptied with the link kept"
echo "an earlier run" >"$report"
mkdir "$scratch/folder.xml"
GTEST_OUTPUT="xml:$report" vexotest_clear_report check --gtest_output="xml:$scratch/folder.xml"
[ -d "$scratch/folder.xml" ] && [ -s "$report" ] ||
  fail "a folder named as the report, or the file of an overridden GTEST_OUTPUT, was touched"

# suite.sh and test.sh remove it before anything else: here a VEXOTEST_JOBS they refuse
# stops them before they build.
for script in suite test; do
  for how in flag variable XML_OUTPUT_FILE; do
    echo "an earlier run: everything passed" >"$report"
    status=0
    if [ "$how" = flag ] && [ "$script" = suite ]; then
      VEXOTEST_JOBS=none bash "$src/scripts/$script.sh" --gtest_output="xml:$report" 2>/dev/null || status=$?
    elif [ "$how" = XML_OUTPUT_FILE ]; then
      XML_OUTPUT_FILE="$report" VEXOTEST_JOBS=none bash "$src/scripts/$script.sh" 2>/dev/null || status=$?
    else
      GTEST_OUTPUT="xml:$report" VEXOTEST_JOBS=none bash "$src/scripts/$script.sh" 2>/dev/null || status=$?
    fi
    [ "$status" -eq 2 ] && [ ! -e "$report" ] ||
      fail "$script.sh ($how) stopped with status $status and left the earlier report: $(cat "$report" 2>&1)"
  done
done

# test.sh ignores an exported GTEST_FILTER or TEST_PREMATURE_EXIT_FILE (GoogleTest 1.12
# crashes on a path it cannot create) and says so before anything else; suite.sh, which runs
# the suite for the user, keeps them.
for setting in GTEST_FILTER=One.Case TEST_PREMATURE_EXIT_FILE="$scratch/no folder/exit"; do
  err="$(env "$setting" VEXOTEST_JOBS=none bash "$src/scripts/test.sh" 2>&1)" || true
  [[ "$err" == "test.sh: ignoring ${setting%%=*}='${setting#*=}' from the environment"* ]] ||
    fail "test.sh did not say it ignores $setting: $err"
done
err="$(GTEST_FILTER=One.Case VEXOTEST_JOBS=none bash "$src/scripts/suite.sh" 2>&1)" || true
[[ "$err" != *ignoring* ]] || fail "suite.sh ignores GTEST_FILTER: $err"

# The steering variables: unset for the project's own runs, each named (an empty value
# counts as set); nothing said when none is set.
err="$(export GTEST_FILTER=One.Case GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=1 GTEST_REPEAT=3 \
              GTEST_ALSO_RUN_DISABLED_TESTS=1 VEXO_TEST_NO_SKIP_LIST= VEXO_TEST_PLAIN_OUTPUT=1 \
              TESTBRIDGE_TEST_ONLY='HandleTest.*' TESTBRIDGE_TEST_RUNNER_FAIL_FAST=1 XML_OUTPUT_FILE=/tmp/r.xml \
              TEST_PREMATURE_EXIT_FILE=/tmp/exit TESTBRIDGE_OTHER=kept XML_OUTPUT_FILES=kept \
              TEST_PREMATURE_EXIT_FILES=kept
       vexotest_clear_steering check 2>&1 >/dev/null
       env | grep -E '^(GTEST_|VEXO_TEST_|TESTBRIDGE_|XML_OUTPUT_FILE|TEST_PREMATURE_EXIT_FILE)' | grep -v '=kept$' |
         sed 's/^/left: /' || true
       [ "${TESTBRIDGE_OTHER-}${XML_OUTPUT_FILES-}${TEST_PREMATURE_EXIT_FILES-}" = keptkeptkept ] ||
         echo "left: not kept")"
for setting in "GTEST_FILTER='One.Case'" "GTEST_TOTAL_SHARDS='4'" "GTEST_SHARD_INDEX='1'" "GTEST_REPEAT='3'" \
               "GTEST_ALSO_RUN_DISABLED_TESTS='1'" "VEXO_TEST_NO_SKIP_LIST=''" "VEXO_TEST_PLAIN_OUTPUT='1'" \
               "TESTBRIDGE_TEST_ONLY='HandleTest.*'" "TESTBRIDGE_TEST_RUNNER_FAIL_FAST='1'" \
               "XML_OUTPUT_FILE='/tmp/r.xml'" "TEST_PREMATURE_EXIT_FILE='/tmp/exit'"; do
  [[ "$err" == "check: ignoring "*"$setting"* ]] || fail "the ignored variables do not name $setting: $err"
done
[[ "$err" != *"left: "* ]] || fail "steering variables left for the runs: $err"
err="$(vexotest_clear_steering check 2>&1)"
[ -z "$err" ] || fail "something said with no steering variable set: $err"

# The ctest tests' wrapper: the runs see only the settings of their own.
out="$(GTEST_FILTER=One.Case VEXO_TEST_PLAIN_OUTPUT= bash "$src/scripts/run_clean.sh" t VEXO_TEST_NO_SKIP_LIST=1 -- \
       env 2>"$scratch/wrapper.err")" || fail "run_clean.sh failed: $(cat "$scratch/wrapper.err")"
grep -qx 'VEXO_TEST_NO_SKIP_LIST=1' <<<"$out" || fail "run_clean.sh did not set VEXO_TEST_NO_SKIP_LIST=1"
if grep -E '^(GTEST_FILTER|VEXO_TEST_PLAIN_OUTPUT)=' <<<"$out"; then fail "run_clean.sh left a steering variable"; fi
grep -qF "ctest test t: ignoring GTEST_FILTER='One.Case', VEXO_TEST_PLAIN_OUTPUT=''" "$scratch/wrapper.err" ||
  fail "run_clean.sh did not name what it ignored: $(cat "$scratch/wrapper.err")"
if [ -n "$build" ] && [ -x "$build/programs/reporter_demo" ]; then
  all="$("$build/programs/reporter_demo" --gtest_list_tests)"
  for variable in GTEST_FILTER TESTBRIDGE_TEST_ONLY; do
    got="$(env "$variable=Basic.Pass" bash "$src/scripts/run_clean.sh" t -- "$build/programs/reporter_demo" \
           --gtest_list_tests 2>/dev/null)"
    [ "$got" = "$all" ] && [ "$(grep -c '^  ' <<<"$all")" -gt 1 ] ||
      fail "a program run through run_clean.sh under $variable=Basic.Pass lists: $got"
  done
  XML_OUTPUT_FILE="$scratch/bazel.xml" bash "$src/scripts/run_clean.sh" t -- "$build/programs/reporter_demo" \
    --gtest_filter=Basic.Pass >/dev/null 2>&1 || fail "Basic.Pass through run_clean.sh failed"
  [ ! -e "$scratch/bazel.xml" ] || fail "a program run through run_clean.sh wrote the report XML_OUTPUT_FILE names"
  # A premature-exit file in a folder that does not exist: set aside and named, so the run
  # passes.
  status=0
  TEST_PREMATURE_EXIT_FILE="$scratch/no folder/exit" bash "$src/scripts/run_clean.sh" t -- \
    "$build/programs/reporter_demo" --gtest_filter=Basic.Pass >/dev/null 2>"$scratch/wrapper.err" || status=$?
  [ "$status" -eq 0 ] &&
    grep -qF "ctest test t: ignoring TEST_PREMATURE_EXIT_FILE='$scratch/no folder/exit'" "$scratch/wrapper.err" ||
    fail "Basic.Pass through run_clean.sh under TEST_PREMATURE_EXIT_FILE in no folder: status $status," \
         "$(cat "$scratch/wrapper.err")"
fi

# ldd's lines read whole: a path with blanks, the bare name of an empty LD_LIBRARY_PATH
# entry, a library not found; the loader's own line left out.
got="$(vexotest_ldd_paths <<'EOF'
	linux-vdso.so.1 (0x00007ffd6b5f5000)
	libvexo.so.3 => /home/me/dir with space/build/libvexo.so.3 (0x00007f0a1c000000)
	libtavu_runtime.so.1 (0x00007f0a1b000000)
	libgtest.so.1.12.1 => not found
	libc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x00007f0a1ae00000)
	/lib64/ld-linux-x86-64.so.2 (0x00007f0a1c5e1000)
EOF
)"
want="$(printf '%s\t%s\n' linux-vdso.so.1 ./linux-vdso.so.1 libvexo.so.3 "/home/me/dir with space/build/libvexo.so.3" \
        libtavu_runtime.so.1 ./libtavu_runtime.so.1 libgtest.so.1.12.1 "not found" \
        libc.so.6 /lib/x86_64-linux-gnu/libc.so.6)"
[ "$got" = "$want" ] || fail "ldd's lines read as
$got
instead of
$want"
# A build whose libraries lie in a folder with a space in its path (copies of the stand-ins,
# taken through LD_LIBRARY_PATH): the loader checks of suite.sh and test.sh find those very
# files, and name them whole where they are not the build's.
if [ -n "$build" ] && [ -x "$build/vexotest" ] && [ -f "$build/libvexo.so.3" ] && command -v ldd >/dev/null 2>&1; then
  spaced="$scratch/dir with space"
  mkdir -p "$spaced"
  cp -L "$build/libvexo.so.3" "$build/libtavu_runtime.so.1" "$spaced/"
  said="$(LD_LIBRARY_PATH="$spaced" bash "$src/scripts/check_loader.sh" "$build/vexotest" "$spaced" 2>&1)"
  [ -z "$said" ] || fail "check_loader.sh on libraries in '$spaced' warned: $said"
  said="$(LD_LIBRARY_PATH="$spaced" bash "$src/scripts/check_loader.sh" "$build/vexotest" "$build" 2>&1)"
  for name in libvexo.so.3 libtavu_runtime.so.1; do
    [[ "$said" == *"warning: a run here loads $spaced/$name in place of the stand-in $build/$name"* ]] ||
      fail "check_loader.sh did not name $spaced/$name whole: $said"
  done
  got="$(vexotest_loaded_folders "$build/vexotest" LD_LIBRARY_PATH="$spaced")"
  [ "$got" = "$spaced" ] || fail "the loaded folders under LD_LIBRARY_PATH='$spaced': $got"
fi

# The install-search checks run without the user's CMAKE_PREFIX_PATH and roots.
out="$(CMAKE_PREFIX_PATH=/opt/mine VEXO_ROOT=/opt/vexo vexotest_without_search_roots check env 2>"$scratch/roots.err")"
if grep -E '^(CMAKE_PREFIX_PATH|VEXO_ROOT)=' <<<"$out"; then fail "a search root was left for the checks"; fi
grep -qF "check: the installed-mode search checks ignore CMAKE_PREFIX_PATH='/opt/mine', VEXO_ROOT='/opt/vexo'" \
  "$scratch/roots.err" || fail "the ignored search roots are not named: $(cat "$scratch/roots.err")"

# A build folder another generator made: its cache goes, with a message, and Ninja
# configures it; without that, CMake refuses.
if command -v make >/dev/null 2>&1; then
  mkdir "$scratch/project"
  printf 'cmake_minimum_required(VERSION 3.18)\nproject(p NONE)\n' >"$scratch/project/CMakeLists.txt"
  cmake -S "$scratch/project" -B "$scratch/made" -G "Unix Makefiles" >/dev/null
  if cmake -S "$scratch/project" -B "$scratch/made" -G Ninja >/dev/null 2>&1; then
    fail "CMake took a Makefiles folder for Ninja: the check below shows nothing"
  fi
  err="$(vexotest_forget_other_generator check "$scratch/made" 2>&1)"
  [[ "$err" == "check: $scratch/made was configured with the generator 'Unix Makefiles'"* ]] ||
    fail "no message for another generator's folder: $err"
  cmake -S "$scratch/project" -B "$scratch/made" -G Ninja >/dev/null || fail "Ninja did not configure the folder"
  err="$(vexotest_forget_other_generator check "$scratch/made" 2>&1)"
  [ -z "$err" ] && [ -f "$scratch/made/CMakeCache.txt" ] || fail "a Ninja folder's cache was touched: $err"
fi

# An exported CDPATH (here with a folder that also holds scripts/ first) changes neither
# the folder the scripts find themselves in nor what they print: run by a relative path,
# each gets as far as the VEXOTEST_JOBS it refuses.
mkdir -p "$scratch/decoy/scripts"
for script in scripts/suite.sh scripts/test.sh .ci/run; do
  status=0
  err="$(CDPATH= cd -- "$src" && CDPATH="$scratch/decoy:." VEXOTEST_JOBS=none bash "$script" 2>&1)" || status=$?
  [ "$status" -eq 2 ] && [[ "$err" == *"VEXOTEST_JOBS must be"* ]] ||
    fail "$script under CDPATH: status $status, $err"
done

# A stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) sent to suite.sh or test.sh while it
# builds stops the build and what it started (a fake cmake on PATH that builds by waiting,
# with a child of its own), says so, and ends by the signal. A SIGHUP the script was started
# with ignored (nohup) stays ignored, by the script and by the build.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<EOF
#!/usr/bin/env bash
if [ "\$1" != --build ]; then
  printf '%s\n' "-- The CXX compiler identification is GNU" "-- GoogleTest: 1.99.0, from /fake/cmake/GTest" \
                 "-- Configuring done"
  exit 0
fi
[ -z "\${FAKE_BUILD_FAILS:-}" ] || exit 1
sleep 600 &
echo "\$\$ \$!" >"$scratch/building"
wait
# Not stopped: the build fails, and the script stops there.
exit 1
EOF
chmod +x "$scratch/bin/cmake"
# Of configure's output suite.sh prints only the line that names the GoogleTest taken.
said="$(PATH="$scratch/bin:$PATH" FAKE_BUILD_FAILS=1 bash "$src/scripts/suite.sh" 2>/dev/null)" || true
[ "$said" = "-- GoogleTest: 1.99.0, from /fake/cmake/GTest" ] ||
  fail "suite.sh printed, of configure's output: $said"
# alive PID: the process exists and has not ended (a zombie has).
alive() {
  local state
  state="$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)"
  [ -n "$state" ] && [ "$state" != Z ]
}
# ignores PID SIGNAL: the process ignores the signal (its bit in the SigIgn mask): one sent
# to it is dropped as it is sent.
ignores() {
  local mask
  mask="$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)"
  [ -n "$mask" ] && (( 0x$mask >> ($(kill -l "$2") - 1) & 1 ))
}
for script in suite.sh test.sh; do
  for signal in TERM INT HUP QUIT nohup; do
    rm -f "$scratch/building"
    # Started in the background, where bash would ignore SIGINT and SIGQUIT: with the
    # signal at its default, as from a terminal, or with SIGHUP ignored, as under nohup.
    if [ "$signal" = nohup ]; then
      start=(env --default-signal=INT,QUIT --ignore-signal=HUP)
    else
      start=(env --default-signal="$signal")
    fi
    PATH="$scratch/bin:$PATH" "${start[@]}" bash "$src/scripts/$script" 2>"$scratch/script.err" >/dev/null &
    pid=$!
    # The script first runs deps.sh, which builds a small program: slow on a loaded machine.
    while [ ! -s "$scratch/building" ] && alive "$pid"; do sleep 0.1; done
    fake_build="" fake_child=""
    read -r fake_build fake_child <"$scratch/building" || true
    sent="$signal"
    if [ "$signal" = nohup ]; then
      kill -s HUP "$pid"
      alive "$pid" && ignores "$pid" HUP && ignores "$fake_build" HUP && ignores "$fake_child" HUP ||
        fail "$script started with SIGHUP ignored, sent SIGHUP while it builds: it, the build or its child" \
             "ended or takes SIGHUP; said: $(cat "$scratch/script.err")"
      sent=TERM
    fi
    # A script that ignores the signal would wait for the whole fake build.
    if ignores "$pid" "$sent"; then
      fail "$script ignores SIG$sent while it builds"
      sent=KILL
      kill -s TERM -- "$fake_build" "$fake_child" 2>/dev/null || true
    fi
    kill -s "$sent" "$pid"
    status=0
    wait "$pid" 2>/dev/null || status=$?
    # The script ends once the build's process group is gone: by then the fake build and
    # its child have ended.
    left=""
    for p in $fake_build $fake_child; do
      if alive "$p"; then left+=" $p"; fi
    done
    for p in $left; do kill "$p" 2>/dev/null || true; done
    [ "$status" -eq $((128 + $(kill -l "$sent"))) ] && [ -n "$fake_build" ] && [ -z "$left" ] &&
      [ "$(grep -c 'stopped by' "$scratch/script.err")" -eq 1 ] &&
      grep -qF "$script: stopped by SIG$sent: stopping 'cmake --build" "$scratch/script.err" ||
      fail "$script sent SIG$signal while it builds: status $status, still running:${left:- none}," \
           "said: $(cat "$scratch/script.err")"
  done
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "scripts: VEXOTEST_JOBS, the report file removed first, the steering variables and search roots" \
     "ignored and named, ldd's paths read whole, another generator's cache cleared, CDPATH, a stop" \
     "signal during the build"
