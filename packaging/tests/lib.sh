# shellcheck shell=bash
# Shared by the packaging tests (sourced). The packages and their extracted tree come from
# build-packages.sh, which runs first (a CTest fixture):
#   $PACKAGES/out/*.deb   the packages
#   $PACKAGES/root/       every package extracted into one tree, as an installation lays it out
set -uo pipefail

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $*"; exit 77; }
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "${1:-all checks passed}"
  exit 0
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/packages.txt lists it)"
  done
}

# The packages this build made, or a skip when the fixture did not make them.
load_packages() {
  PACKAGES=$1
  ROOT=$PACKAGES/root
  [ -d "$ROOT/usr" ] || skip "no packages were built (see the test packaging.build)"
  # shellcheck disable=SC2034  # used by the tests that source this
  mapfile -t DEBS < <(find "$PACKAGES/out" -maxdepth 1 -name '*.deb' | sort)
}

# A scratch folder the programs' own user can reach; removed at exit.
make_work() {
  WORK=$(mktemp -d)
  chmod 0755 "$WORK"
  trap 'stop_started; rm -rf "$WORK"' EXIT
}

# Programs run as an ordinary user: as "nobody" when the test runs as root, else as itself.
# USER_PREFIX goes before a command (also after "env VAR=...").
USER_PREFIX=()
if [ "$(id -u)" -eq 0 ]; then USER_PREFIX=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi
as_user() { "${USER_PREFIX[@]}" "$@"; }
# A folder the ordinary user may write.
user_folder() {
  mkdir -p "$1"
  if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$1"; fi
}

# Processes a test started in the background, stopped by their ids at exit.
STARTED=()
stop_started() {
  local pid
  for pid in "${STARTED[@]+"${STARTED[@]}"}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${STARTED[@]+"${STARTED[@]}"}"; do
    wait_gone "$pid" 20 || kill -KILL "$pid" 2>/dev/null || true
  done
  STARTED=()
}
# Waits up to N seconds for the process to end (a child that ended but was not waited for
# counts as ended).
wait_gone() {
  local pid=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    case $(ps -o stat= -p "$pid" 2>/dev/null) in "" | Z*) return 0 ;; esac
    sleep 0.1
  done
  return 1
}
# Waits up to N seconds for the pattern to appear in the file; false when it did not.
wait_for_line() {
  local file=$1 pattern=$2 seconds=$3 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -qF -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The command line of the packaged service's ExecStart, as systemd would run it, with the tree's
# program and these folders: service_command STATE LOGS [OPTIONS...] prints one argument a line.
# STATE stands for /var/lib/talvomon (StateDirectory), LOGS for ${TALVOMON_LOG_DIR}, OPTIONS for
# $TALVOMON_OPTIONS.
service_command() {
  local state=$1 logs=$2
  shift 2
  local unit=$ROOT/lib/systemd/system/talvomon-headless.service
  local line
  line=$(sed -n 's/^ExecStart=//p' "$unit")
  local word expect
  for expect in /usr/bin/talvomon-headless /var/lib/talvomon '${TALVOMON_LOG_DIR}' '$TALVOMON_OPTIONS'; do
    grep -qF -- "$expect" <<<"$line" || { echo "the unit's ExecStart has no $expect: $line" >&2; return 1; }
  done
  for word in $line; do
    case "$word" in
      '$TALVOMON_OPTIONS') printf '%s\n' "$@" ;;
      *)
        word=${word//\/usr\/bin\//$ROOT/usr/bin/}
        word=${word//\/var\/lib\/talvomon/$state}
        word=${word//'${TALVOMON_LOG_DIR}'/$logs}
        printf '%s\n' "$word"
        ;;
    esac
  done
}

# Starts the service's command as the service's user would run it (STATE_DIRECTORY and
# LOGS_DIRECTORY set by systemd), its output in the file; the process id is in SERVICE_PID.
start_service() {
  local out=$1 state=$2 logs=$3
  shift 3
  local args
  mapfile -t args < <(service_command "$state" "$logs" "$@") || return 1
  [ ${#args[@]} -gt 0 ] || return 1
  user_folder "$state"
  user_folder "$logs"
  env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME=/ STATE_DIRECTORY="$state" LOGS_DIRECTORY="$logs" \
    "${USER_PREFIX[@]}" "${args[@]}" >"$out" 2>&1 &
  SERVICE_PID=$!
  STARTED+=("$SERVICE_PID")
}

# Waits up to N seconds for the file to exist; false when it did not.
wait_for_file() {
  local file=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    [ -f "$file" ] && return 0
    sleep 0.1
  done
  return 1
}

# A project of one site at the address: write_project FILE ADDRESS
write_project() {
  cat >"$1" <<XML
<?xml version="1.0" encoding="utf-8"?>
<root>
  <model id="KELDRA" name="Main">
    <group name="A">
      <site name="101" addr="$2" link="" desc=""/>
    </group>
  </model>
</root>
XML
  chmod 0644 "$1"
}
