#!/usr/bin/env bash
# The packaged server under Debian's Apache with mod_php over HTTPS, set up from the package's
# own Apache example, web root and settings file, on a free loopback port with a certificate
# authority made for the run; the packaged headless monitor, run as its service's ExecStart
# line runs it, opens a project from it:
# - without the campus's authority the certificate is refused, the reason recorded, and the
#   monitor keeps trying;
# - with [CLOUD] CAFILE it connects, seals the access code written in clear with the machine
#   key in its state folder, and opens the project.
#   check-https.sh PACKAGES SOURCE
source "$(dirname "$0")/lib.sh"
load_packages "$1"
source_dir=$2
apache_script=$source_dir/server/testing/apache-https.sh
need_tools setpriv curl python3
missing=$(bash "$apache_script" missing) || skip "$missing"
make_work

code=campus-$(head -c 9 /dev/urandom | base64 | tr '+/' '-_')
srv=$WORK/srv
mkdir -p "$srv/storage/$code"
# The package's settings file with its folders moved into the scratch folder.
sed -e "s|/etc/talvo-server|$srv|g" -e "s|/var/lib/talvo-server|$srv|g" "$ROOT/etc/talvo-server/config.ini" >"$srv/config.ini"
grep -q "storage_dir = \"$srv/storage\"" "$srv/config.ini" || fail "the packaged config.ini has no storage_dir"
printf '# the test run\n%s\n' "$code" >"$srv/codes.txt"
write_project "$srv/storage/$code/campus.xml" "127.0.0.1:9"
# Run as root, Apache runs as nobody, which must write the storage.
if [ "$(id -u)" -eq 0 ]; then chown -R nobody:nogroup "$srv"; fi

apache=$WORK/apache
mkdir -p "$apache"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
bash "$apache_script" prepare "$apache" "$port" "$ROOT/usr/share/doc/talvo-server/examples/apache.conf" \
  "$ROOT/usr/share/talvo-server/www" "$srv/config.ini" || { fail "Apache could not be set up"; finish; }
bash "$apache_script" run "$apache" >"$WORK/apache.txt" 2>&1 &
apache_pid=$!
STARTED+=("$apache_pid")
answered=""
for ((i = 0; i < 300; i++)); do
  answered=$(curl -sS --cacert "$apache/tls/ca.pem" -X POST "https://127.0.0.1:$port/index.php?code=$code" \
    --data-binary $'\r\n-----------------------------7d13a23b368--\r\n' \
    -H 'Content-Type: multipart/form-data; boundary=---------------------------7d13a23b368' 2>/dev/null)
  [ -n "$answered" ] && break
  kill -0 "$apache_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$answered" != "1" ]; then
  cat "$WORK/apache.txt" "$apache/logs/error.log" 2>/dev/null
  fail "Apache with the packaged example did not answer the access code (got: $answered)"
  finish
fi
echo "Apache $(/usr/sbin/apache2 -v | sed -n 's/^Server version: //p') with mod_php serves the packaged server on https://127.0.0.1:$port"

# The service's settings, written by hand as the README says, the code in clear.
settings() {
  local state=$1 cafile=$2
  user_folder "$state"
  {
    printf '[DEFAULT]\nLANGUAGE=English\n[CLOUD]\nHOST=https://127.0.0.1:%s\nCODE=%s\n' "$port" "$code"
    [ -n "$cafile" ] && printf 'CAFILE=%s\n' "$cafile"
  } >"$state/talvomon.ini"
  if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$state/talvomon.ini"; fi
}
cp "$apache/tls/ca.pem" "$WORK/campus-ca.pem"
chmod 0644 "$WORK/campus-ca.pem"

# Without the campus's authority: refused with the reason, tried again.
untrusted=$WORK/untrusted
settings "$untrusted/state" ""
start_service "$WORK/untrusted.txt" "$untrusted/state" "$untrusted/log" /campus.xml || fail "no command from the unit"
if wait_for_line "$WORK/untrusted.txt" "trying again every" 30; then
  grep -F "Shared server cannot be reached: https://127.0.0.1:$port: SSL certificate problem" "$WORK/untrusted.txt" \
    || fail "the refused certificate is not recorded with its reason"
else
  cat "$WORK/untrusted.txt"
  fail "the monitor did not say that it keeps trying"
fi
grep -q "Project opened" "$WORK/untrusted.txt" && fail "a project was opened from a server whose certificate did not verify"
kill -TERM "$SERVICE_PID"
wait_gone "$SERVICE_PID" 30 || fail "talvomon-headless did not end on SIGTERM"

# With it: sealed, connected, opened.
trusted=$WORK/trusted
settings "$trusted/state" "$WORK/campus-ca.pem"
start_service "$WORK/trusted.txt" "$trusted/state" "$trusted/log" /campus.xml || fail "no command from the unit"
if wait_for_line "$WORK/trusted.txt" "Project opened: /campus.xml" 30; then
  grep -F "Project opened: /campus.xml" "$WORK/trusted.txt"
else
  cat "$WORK/trusted.txt" "$apache/logs/error.log"
  fail "the monitor did not open the project over HTTPS"
fi
grep -F "is now sealed with the machine key $trusted/state/talvo-machine.key" "$WORK/trusted.txt" \
  || fail "the access code was not sealed at the first start"
grep -qF "$code" "$trusted/state/talvomon.ini" && fail "the access code is still in clear in talvomon.ini"
grep -q "cannot be reached" "$WORK/trusted.txt" && fail "the trusted server was reported unreachable"
# The project is open at once; its copy arrives with the download.
wait_for_file "$trusted/state/temp/campus.xml" 30 || fail "no copy of the shared project in the state folder"
kill -TERM "$SERVICE_PID"
wait_gone "$SERVICE_PID" 30 || fail "talvomon-headless did not end on SIGTERM"

# Hostile requests over the same server: a name leaving the code's folder, another code's
# folder, a script name; all refused.
for query in "code=$code&check_file=..%2Fcodes.txt" "code=nobody&get_files" "code=$code&check_file=x.php"; do
  reply=$(curl -sS --cacert "$apache/tls/ca.pem" -X POST "https://127.0.0.1:$port/index.php?$query" -d '' 2>&1)
  [ "$reply" = "0" ] || fail "the server did not refuse $query (got: $reply)"
done
status=$(curl -s -o /dev/null -w '%{http_code}' --cacert "$apache/tls/ca.pem" "https://127.0.0.1:$port/../codes.txt")
[ "$status" = "404" ] || [ "$status" = "400" ] || fail "a path out of the web root answered $status"

kill -TERM "$apache_pid"
wait_gone "$apache_pid" 30 || fail "Apache did not end on SIGTERM"
finish "the packaged server over HTTPS and the packaged monitor checked"
