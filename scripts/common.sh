# What the scripts share (suite.sh, test.sh, run_clean.sh, check_loader.sh, ...); sourced,
# defines functions only.

# Sets `jobs` from VEXOTEST_JOBS: a whole number above 0 (leading zeros allowed: 03 is 3);
# unset or empty, one job per core. Anything else stops the script with status 2.
vexotest_jobs() {
  local given="${VEXOTEST_JOBS:-}"
  if [ -z "$given" ]; then
    jobs="$(nproc)"
    return 0
  fi
  jobs="$given"
  while [[ "$jobs" == 0* ]]; do jobs="${jobs#0}"; done
  if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "error: VEXOTEST_JOBS must be a whole number of jobs above 0, not '$given'" >&2
    exit 2
  fi
}

# The report file a run of vexotest with these arguments writes, as GoogleTest names it:
# the last --gtest_output=FORMAT[:PATH] argument, else GTEST_OUTPUT, else XML_OUTPUT_FILE
# (a PATH, read as xml:PATH); FORMAT xml or json; no PATH is test_detail.FORMAT, and a
# relative PATH is relative to the folder the run starts in (this one). Prints nothing when
# the run writes no report, or writes a new file in a folder (a PATH ending in "/").
vexotest_report_path() {
  local output="${GTEST_OUTPUT-}" arg path
  if [ -z "${GTEST_OUTPUT+set}" ] && [ -n "${XML_OUTPUT_FILE+set}" ]; then output="xml:$XML_OUTPUT_FILE"; fi
  for arg in "$@"; do
    case "$arg" in --gtest_output=*) output="${arg#--gtest_output=}" ;; esac
  done
  case "${output%%:*}" in xml | json) ;; *) return 0 ;; esac
  if [[ "$output" == *:* ]]; then
    path="${output#*:}"
  else
    path="test_detail.$output"
  fi
  if [ -z "$path" ] || [[ "$path" == */ ]]; then return 0; fi
  [[ "$path" == /* ]] || path="$PWD/$path"
  printf '%s\n' "$path"
}

# Removes the report file named by these arguments, GTEST_OUTPUT or XML_OUTPUT_FILE
# (vexotest_report_path)
# before anything is built or run: a run that never starts (a failed build, a library that
# does not load) must not leave an earlier run's report to read as its own. Through a
# link, the file it names is emptied, as the program itself does. WHO names the script in
# the warning given when the file can be neither removed nor emptied.
vexotest_clear_report() { # vexotest_clear_report WHO [ARG...]
  local who="$1" path
  shift
  path="$(vexotest_report_path "$@")"
  [ -n "$path" ] || return 0
  if [ -L "$path" ]; then
    if [ -f "$path" ] && ! { : >"$path"; } 2>/dev/null; then
      echo "$who: warning: cannot empty the earlier report $path (through a link); it is not this run's" >&2
    fi
  elif [ -f "$path" ]; then
    if ! rm -f -- "$path" 2>/dev/null && ! { : >"$path"; } 2>/dev/null; then
      echo "$who: warning: cannot remove the earlier report $path; it is not this run's" >&2
    fi
  fi
}

# Reads ldd's listing on standard input and prints, for each library it names, the name, a
# tab and the file the loader takes, the path read whole ("NAME => PATH (ADDRESS)": a path
# may hold blanks); "./NAME" for "NAME (ADDRESS)", the bare name an empty entry of
# LD_LIBRARY_PATH gives (the folder the run starts in); "not found" for "NAME => not found".
# The loader's own line (a path, not a name) is left out.
vexotest_ldd_paths() {
  local line name path
  while IFS= read -r line; do
    line="${line#"${line%%[![:space:]]*}"}"
    if [[ "$line" == *" => "* ]]; then
      name="${line%% => *}"
      path="${line#* => }"
    elif [[ "$line" =~ ^([^/[:space:]]+)\ \(0x[0-9a-f]+\)$ ]]; then
      name="${BASH_REMATCH[1]}"
      path="./$name"
    else
      continue
    fi
    [[ "$path" =~ ^(.*)\ \(0x[0-9a-f]+\)$ ]] && path="${BASH_REMATCH[1]}"
    printf '%s\t%s\n' "$name" "$path"
  done
}

# The folders a run of PROGRAM, in this environment changed by ENV (env's arguments), loads
# the Vexo library and the Tavu runtime from, one a line, as ldd names them.
vexotest_loaded_folders() { # vexotest_loaded_folders PROGRAM [ENV...]
  local program="$1"
  shift
  env "$@" ldd "$program" | vexotest_ldd_paths |
    awk -F '\t' '$1 ~ /^lib(vexo|tavu_runtime)\.so/ { sub(/\/[^\/]*$/, "", $2); print $2 }' | sort -u
}

# The exported variables that steer a run of vexotest or of the self-tests: GoogleTest's
# own (GTEST_FILTER, GTEST_OUTPUT, GTEST_TOTAL_SHARDS, GTEST_REPEAT, ...), those of a Bazel
# test run that GoogleTest also reads (TESTBRIDGE_TEST_ONLY, a filter when GTEST_FILTER is
# unset; TESTBRIDGE_TEST_RUNNER_FAIL_FAST; XML_OUTPUT_FILE, the report when GTEST_OUTPUT is
# unset; TEST_PREMATURE_EXIT_FILE, a file GoogleTest creates as a run starts and removes at
# its end, and crashes on when it cannot create it) and the suite's (VEXO_TEST_NO_SKIP_LIST,
# VEXO_TEST_PLAIN_OUTPUT).
vexotest_steering_variables() {
  compgen -e |
    grep -E '^(GTEST_|VEXO_TEST_)|^(TESTBRIDGE_TEST_ONLY|TESTBRIDGE_TEST_RUNNER_FAIL_FAST|XML_OUTPUT_FILE|TEST_PREMATURE_EXIT_FILE)$' ||
    true
}

# Unsets the steering variables for the project's own test runs, which set what they
# need themselves, and names on standard error those that were set (WHO: the script).
vexotest_clear_steering() { # vexotest_clear_steering WHO
  local who="$1" name shown=""
  local -a names
  mapfile -t names < <(vexotest_steering_variables)
  [ ${#names[@]} -gt 0 ] || return 0
  for name in "${names[@]}"; do
    shown+="${shown:+, }$name='${!name}'"
    unset "$name"
  done
  echo "$who: ignoring $shown from the environment: the project's tests run with settings of their own" >&2
}

# Runs a command without CMAKE_PREFIX_PATH, VEXO_ROOT and TAVU_ROOT, which the installed-mode
# search checks set themselves, naming on standard error those that were set; a stop signal
# stops it (vexotest_stoppable).
vexotest_without_search_roots() { # vexotest_without_search_roots WHO COMMAND [ARG...]
  local who="$1" name shown=""
  local -a unset_args=()
  shift
  for name in CMAKE_PREFIX_PATH VEXO_ROOT TAVU_ROOT; do
    if [ -n "${!name+set}" ]; then
      shown+="${shown:+, }$name='${!name}'"
      unset_args+=(-u "$name")
    fi
  done
  if [ -n "$shown" ]; then
    echo "$who: the installed-mode search checks ignore $shown from the environment" >&2
  fi
  vexotest_stoppable "$who" env "${unset_args[@]}" "$@"
}

# Removes the CMake cache of a build folder that another generator made (CMake itself would
# stop with "Does not match the generator used previously"), saying so: the scripts
# configure their folders with Ninja, whatever they held.
vexotest_forget_other_generator() { # vexotest_forget_other_generator WHO FOLDER
  local who="$1" dir="$2" generator
  generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)"
  if [ -z "$generator" ] || [ "$generator" = Ninja ]; then return 0; fi
  echo "$who: $dir was configured with the generator '$generator'; its CMake cache (CMakeCache.txt" \
       "and CMakeFiles/) is removed, and it is configured afresh with Ninja" >&2
  rm -rf -- "$dir/CMakeCache.txt" "$dir/CMakeFiles"
}

# The signals that stop a script and what vexotest_stoppable runs for it: those the program
# itself treats as a stop from outside (CI's or `timeout`'s SIGTERM, Ctrl-C, a closed
# terminal, Ctrl-\).
vexotest_stop_signals=(TERM INT HUP QUIT)

# Runs a command (a configure, a build, a test run) so that a stop signal sent to the script
# (vexotest_stop_signals) stops it: the command runs in a process group of its own, which is
# sent SIGTERM (Ninja stops the compilers it started, each in a group of its own), and the
# script says so on standard error and then ends by that signal. A signal the script was
# started with ignored (SIGHUP under nohup) stays ignored, by the script and by the command:
# bash keeps a signal ignored on entry so, and the command inherits it. In FOLDER when
# -C FOLDER comes first. Without setsid, the command runs as it is.
vexotest_stoppable() { # vexotest_stoppable WHO [-C FOLDER] COMMAND [ARG...]
  local who="$1" folder="." status=0 signal
  shift
  if [ "$1" = -C ]; then
    folder="$2"
    shift 2
  fi
  if ! command -v setsid >/dev/null 2>&1; then
    (CDPATH= cd -- "$folder" && "$@")
    return
  fi
  # The traps are set first: a signal sent once the command has started finds them.
  vexotest_stoppable_pid=""
  vexotest_stoppable_who="$who"
  vexotest_stoppable_what="$*"
  for signal in "${vexotest_stop_signals[@]}"; do
    # shellcheck disable=SC2064
    trap "vexotest_stop_command $signal" "$signal"
  done
  (CDPATH= cd -- "$folder" && exec setsid "$@") &
  vexotest_stoppable_pid=$!
  wait "$vexotest_stoppable_pid" || status=$?
  trap - "${vexotest_stop_signals[@]}"
  return "$status"
}

# The trap of vexotest_stoppable: stops the command's process group, waits for it, and ends
# the script by the same signal (status 128 + its number in the shell that started it; a
# SIGQUIT leaves no core file).
vexotest_stop_command() { # vexotest_stop_command SIGNAL
  trap '' "${vexotest_stop_signals[@]}"
  # A signal just after the command started, before its pid was kept: the last one started.
  [ -n "$vexotest_stoppable_pid" ] || vexotest_stoppable_pid="${!:-}"
  echo "$vexotest_stoppable_who: stopped by SIG$1: stopping '${vexotest_stoppable_what}'" \
       "(process group $vexotest_stoppable_pid) and what it started" >&2
  kill -s TERM -- "-$vexotest_stoppable_pid" 2>/dev/null || true
  wait "$vexotest_stoppable_pid" 2>/dev/null || true
  # What it started ends soon after it, later on a loaded machine: waited for, at most a
  # minute.
  local tries=0
  while kill -0 -- "-$vexotest_stoppable_pid" 2>/dev/null && [ "$tries" -lt 600 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  trap - "$1"
  ulimit -c 0
  kill -s "$1" "$$"
  exit $((128 + $(kill -l "$1")))
}
