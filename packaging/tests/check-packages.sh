#!/usr/bin/env bash
# Builds the .deb packages into a scratch folder with CPack and checks them the way Debian
# would: lintian without errors, the desktop entries and AppStream metadata valid, each file
# where it belongs, the systemd unit verified, and the programs starting from an extracted
# package tree with their language files found.
set -uo pipefail
build=$1
source=$2

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli systemd-analyze; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/packages.txt lists it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$build" || exit 1
if ! cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
mapfile -t debs < <(find "$work/out" -maxdepth 1 -name '*.deb' | sort)
echo "packages: ${debs[*]##*/}"

expect_package() {
  local name=$1
  ls "$work/out/${name}_"*.deb >/dev/null 2>&1 || fail "package $name was not built"
}
for name in talvo-common talvomon-headless talvo-server; do expect_package "$name"; done
[ -x "$build/bin/talvomon" ] && expect_package talvomon
[ -x "$build/bin/talvoset" ] && expect_package talvoset

# Lintian: errors fail; warnings are printed for the reader.
for deb in "${debs[@]}"; do
  out=$(lintian --no-tag-display-limit "$deb" 2>&1)
  [ -n "$out" ] && echo "$out"
  if grep -q '^E: ' <<<"$out"; then fail "lintian errors in ${deb##*/}"; fi
done

# Every file where it belongs.
contents() { dpkg-deb -c "$work/out/${1}_"*.deb | awk '{print $6}' | sed 's|^\./|/|'; }
expect_file() {
  local package=$1 path=$2
  contents "$package" | grep -qx "$path" || fail "$package does not hold $path"
}
expect_file talvo-common /usr/share/talvo/language/manager/Korean.ini
expect_file talvo-common /usr/share/talvo/language/manager/English.ini
expect_file talvomon-headless /usr/bin/talvomon-headless
expect_file talvomon-headless /lib/systemd/system/talvomon-headless.service
expect_file talvomon-headless /usr/share/man/man1/talvomon-headless.1.gz
expect_file talvomon-headless /etc/default/talvomon-headless
for example in prometheus.yml talvo-alerts.yml alertmanager.yml grafana-talvo-campus.json; do
  expect_file talvomon-headless "/usr/share/doc/talvomon-headless/examples/$example"
done
expect_file talvo-server /usr/share/talvo-server/www/index.php
expect_file talvo-server /etc/talvo-server/config.ini
expect_file talvo-server /usr/share/doc/talvo-server/examples/nginx.conf
if [ -x "$build/bin/talvomon" ]; then
  expect_file talvomon /usr/bin/talvomon
  expect_file talvomon /usr/share/applications/talvomon.desktop
  expect_file talvomon /usr/share/metainfo/org.example.talvo.Talvomon.metainfo.xml
  contents talvomon | grep -q '^/usr/share/icons/hicolor/.*/apps/talvomon\.\(png\|svg\)$' || fail "talvomon has no icon"
fi
if [ -x "$build/bin/talvoset" ]; then
  expect_file talvo-common /usr/share/talvo/language/utility/Korean.ini
  expect_file talvoset /usr/bin/talvoset
  expect_file talvoset /usr/share/applications/talvoset.desktop
  expect_file talvoset /usr/share/metainfo/org.example.talvo.Talvoset.metainfo.xml
  contents talvoset | grep -q '^/usr/share/icons/hicolor/.*/apps/talvoset\.\(png\|svg\)$' || fail "talvoset has no icon"
fi
# Files that both programs use are in talvo-common only.
for deb in "${debs[@]}"; do
  case "${deb##*/}" in talvo-common_*) continue ;; esac
  if dpkg-deb -c "$deb" | grep -q '/usr/share/talvo/'; then fail "${deb##*/} holds shared files"; fi
done

# Dependencies come from the binaries.
dpkg-deb -f "$work/out/talvomon-headless_"*.deb Depends | grep -q 'libc6' || fail "talvomon-headless has no computed library dependencies"

# Extract everything into one tree, as an installation would lay it out.
root=$work/root
mkdir -p "$root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done

for f in "$root"/usr/share/applications/*.desktop; do
  [ -e "$f" ] || continue
  desktop-file-validate "$f" || fail "desktop-file-validate ${f##*/}"
done
for f in "$root"/usr/share/metainfo/*.xml; do
  [ -e "$f" ] || continue
  appstreamcli validate --no-net "$f" >"$work/as.log" 2>&1 || { cat "$work/as.log"; fail "appstreamcli ${f##*/}"; }
done

# The service unit, against the extracted tree (so its program exists).
# The unit is checked as installed, with its program taken from the extracted tree.
mkdir -p "$work/unit"
sed "s|/usr/bin/talvomon-headless|$root/usr/bin/talvomon-headless|" \
  "$root/lib/systemd/system/talvomon-headless.service" >"$work/unit/talvomon-headless.service"
if ! systemd-analyze verify --man=no "$work/unit/talvomon-headless.service" >"$work/unit.log" 2>&1; then
  cat "$work/unit.log"
  fail "systemd-analyze verify talvomon-headless.service"
fi

# The installed programs start and find their language files without any variable pointing
# at them: the headless monitor prints its events with the language file's texts.
export TALVO_DATA_DIR=$work/data TALVO_MACHINE_DIR=$work/machine TALVO_USER_CONFIG_DIR=$work/config
mkdir -p "$TALVO_DATA_DIR" "$TALVO_MACHINE_DIR" "$TALVO_USER_CONFIG_DIR"
"$root/usr/bin/talvomon-headless" --help >"$work/help.txt" 2>&1 || fail "talvomon-headless --help"
grep -qi usage "$work/help.txt" || fail "talvomon-headless --help prints no usage"
cat >"$work/one.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<root>
</root>
XML
"$root/usr/bin/talvomon-headless" "$work/one.xml" --data "$work/data/h" --log "$work/log" --seconds 1 \
  >"$work/run.txt" 2>&1
# The start event in whichever language the settings chose (from the system's locale).
start_text=$(grep -h -m1 '^IDS_LOG_APPSTART=' "$source"/resources/language/manager/{Korean,English}.ini | cut -d= -f2-)
grep -qF "$start_text" "$work/run.txt" \
  || { cat "$work/run.txt"; fail "talvomon-headless did not print the language file's start event ($start_text)"; }

# The installed monitor serves its metrics, and its shipped examples pass the stack's checks.
"$root/usr/bin/talvomon-headless" "$work/one.xml" --data "$work/data/h" --log "$work/log" --seconds 10 \
  --metrics 127.0.0.1:0 >"$work/metrics-run.txt" 2>&1 &
monitor=$!
port=""
for _ in $(seq 100); do
  port=$(grep -o 'metrics on http://127\.0\.0\.1:[0-9]*' "$work/metrics-run.txt" | grep -o '[0-9]*$')
  [ -n "$port" ] && break
  kill -0 "$monitor" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat "$work/metrics-run.txt"
  fail "the installed talvomon-headless named no metrics port"
else
  scrape=$( (exec 3<>"/dev/tcp/127.0.0.1/$port" && printf 'GET /metrics HTTP/1.0\r\n\r\n' >&3 && timeout 10 cat <&3) 2>&1)
  grep -q '^talvo_sites 0' <<<"$scrape" || { echo "$scrape" | head -20; fail "the installed monitor's metrics"; }
fi
kill -TERM "$monitor" 2>/dev/null
wait "$monitor"
if command -v promtool >/dev/null; then
  promtool check config "$root/usr/share/doc/talvomon-headless/examples/prometheus.yml" >/dev/null \
    || fail "promtool check config on the installed example"
fi

# The window programs under the offscreen platform: they must still be running after a few
# seconds (no missing file or library ends them), and the manager keeps today's event workbook
# in its default log folder.
for program in talvomon talvoset; do
  [ -x "$root/usr/bin/$program" ] || continue
  QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/$program" >"$work/$program.txt" 2>&1
  rc=$?
  [ "$rc" -eq 124 ] || { cat "$work/$program.txt"; fail "$program ended by itself (status $rc) instead of running"; }
done
if [ -x "$root/usr/bin/talvomon" ]; then
  book=$(find "$TALVO_DATA_DIR" -name '*.xls' | head -1)
  if [ -z "$book" ]; then
    fail "talvomon wrote no event workbook"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "packages checked: ${#debs[@]}"
