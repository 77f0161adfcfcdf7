#!/usr/bin/env bash
# The installed programs, run from the extracted package tree as an ordinary user (as "nobody"
# when the test runs as root), with no variable pointing at their files:
# - both window programs start on Qt's offscreen platform, keep running, find their language
#   files under /usr/share/talvo and offer a language list that is not empty;
# - the headless monitor runs as the service's ExecStart line runs it (its state folder named
#   by systemd), opens a project, links to a simulated room and serves it as metrics.
#   check-installed.sh PACKAGES BUILD
source "$(dirname "$0")/lib.sh"
load_packages "$1"
build=$2
need_tools setpriv timeout
make_work

home=$WORK/home
user_folder "$home"
base_env=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" TALVO_MACHINE_DIR="$WORK/no-machine-store")

# The window programs: still running after a few seconds, texts from the installed files.
for program in talvomon talvoset; do
  [ -x "$ROOT/usr/bin/$program" ] || continue
  case $program in talvomon) sub=manager ;; talvoset) sub=utility ;; esac
  out=$WORK/$program.txt
  "${base_env[@]}" QT_QPA_PLATFORM=offscreen "${USER_PREFIX[@]}" timeout 8 "$ROOT/usr/bin/$program" /debug >"$out" 2>&1
  rc=$?
  [ "$rc" -eq 124 ] || { cat "$out"; fail "$program ended by itself (status $rc) instead of running"; }
  folder=$ROOT/usr/share/talvo/language/$sub
  listed=$(grep -m1 "^languages in " "$out")
  if [ "$listed" != "${listed#languages in $folder: }" ] && [ "${listed#languages in $folder: }" != "none" ]; then
    echo "$program offers: ${listed#languages in $folder: }"
  else
    cat "$out"
    fail "$program shows no language list from $folder (${listed:-no list traced})"
  fi
  if grep -q '^language .* (missing)$' "$out" || ! grep -q "^language [^ ]*: $folder/" "$out"; then
    grep '^language' "$out"
    fail "$program found no language file in $folder"
  fi
done
if [ -x "$ROOT/usr/bin/talvomon" ]; then
  find "$home" -name '*.xls' | grep -q . || fail "talvomon wrote no event workbook in its data folder"
fi

# The headless monitor as the service runs it, on one simulated room.
"${base_env[@]}" "${USER_PREFIX[@]}" "$ROOT/usr/bin/talvomon-headless" --help >"$WORK/help.txt" 2>&1 \
  || fail "talvomon-headless --help"
grep -qi usage "$WORK/help.txt" || fail "talvomon-headless --help prints no usage"
[ -x "$build/bin/keldra-sim" ] || skip "keldra-sim is not built"
coproc SIM { exec "$build/bin/keldra-sim" --count 1; }
STARTED+=("$SIM_PID")
room_port=""
while read -r -t 20 line <&"${SIM[0]}"; do
  case $line in "port 0 "*) room_port=${line#port 0 } ;; ready) break ;; esac
done
[ -n "$room_port" ] || fail "keldra-sim gave no port"
project=$WORK/projects/campus.xml
mkdir -p "$WORK/projects"
write_project "$project" "127.0.0.1:$room_port"
state=$WORK/var/lib/talvomon
logs=$WORK/var/log/talvomon
start_service "$WORK/service.txt" "$state" "$logs" "$project" --metrics 127.0.0.1:0 \
  || fail "no command from the unit's ExecStart"
start_text=$(grep -h -m1 '^IDS_LOG_APPSTART=' "$ROOT"/usr/share/talvo/language/manager/{Korean,English}.ini | cut -d= -f2- | tr '\n' '|')
if wait_for_line "$WORK/service.txt" "Main / A / 101 (127.0.0.1:$room_port)" 30; then
  echo "the service's command opened the project and reached the room"
else
  fail "the service's command did not reach the room"
fi
grep -qE "(${start_text%|})" "$WORK/service.txt" || fail "talvomon-headless did not print the language file's start event"
# The same monitor as a Prometheus target (--metrics in TALVOMON_OPTIONS): the room is up.
metrics_port=$(grep -o 'metrics on http://127\.0\.0\.1:[0-9]*' "$WORK/service.txt" | grep -o '[0-9]*$')
up_line="talvo_site_up{tab=\"Main\",group=\"A\",site=\"101\",address=\"127.0.0.1:$room_port\"} 1"
scraped=""
if [ -n "$metrics_port" ]; then
  for _ in $(seq 50); do
    scraped=$( (exec 3<>"/dev/tcp/127.0.0.1/$metrics_port" && printf 'GET /metrics HTTP/1.0\r\n\r\n' >&3 &&
      timeout 10 cat <&3) 2>/dev/null)
    grep -qF "$up_line" <<<"$scraped" && break
    sleep 0.2
  done
fi
if grep -qF "$up_line" <<<"$scraped"; then
  echo "the service's monitor serves its metrics on port $metrics_port"
else
  echo "$scraped" | head -20
  fail "the service's monitor serves no metrics with the room up (port ${metrics_port:-none})"
fi
grep -qF "machine key $state/talvo-machine.key" "$WORK/service.txt" \
  || fail "the service's machine key is not in its state folder"
kill -TERM "$SERVICE_PID"
wait_gone "$SERVICE_PID" 30 || fail "talvomon-headless did not end on SIGTERM"
wait "$SERVICE_PID"
rc=$?
[ "$rc" -eq 0 ] || fail "talvomon-headless ended with status $rc on SIGTERM"
tail -1 "$WORK/service.txt" | grep -qx "talvomon-headless: stopped" || fail "no orderly stop"
find "$logs" -name '*.xls' | grep -q . || fail "no event workbook in the service's log folder"
cat "$WORK/service.txt"

finish "installed programs checked"
