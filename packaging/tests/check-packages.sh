#!/usr/bin/env bash
# Checks the built packages the way Debian would: lintian without errors, the desktop entries
# and AppStream metadata valid, each file where it belongs, the maintainer scripts sound, the
# systemd unit verified, and every option the README names in each program's man page.
#   check-packages.sh PACKAGES BUILD SOURCE
source "$(dirname "$0")/lib.sh"
load_packages "$1"
build=$2
source_dir=$3
need_tools dpkg-deb lintian desktop-file-validate appstreamcli systemd-analyze
make_work
echo "packages: ${DEBS[*]##*/}"

expect_package() {
  local name=$1
  ls "$PACKAGES/out/${name}_"*.deb >/dev/null 2>&1 || fail "package $name was not built"
}
for name in talvo-common talvomon-headless talvo-server; do expect_package "$name"; done
[ -x "$build/bin/talvomon" ] && expect_package talvomon
[ -x "$build/bin/talvoset" ] && expect_package talvoset

# Lintian: errors fail; warnings are printed for the reader.
for deb in "${DEBS[@]}"; do
  out=$(lintian --no-tag-display-limit "$deb" 2>&1)
  [ -n "$out" ] && echo "$out"
  if grep -q '^E: ' <<<"$out"; then fail "lintian errors in ${deb##*/}"; fi
done

# Every file where it belongs.
contents() { dpkg-deb -c "$PACKAGES/out/${1}_"*.deb | awk '{print $6}' | sed 's|^\./|/|'; }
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
expect_file talvo-server /usr/share/doc/talvo-server/examples/apache.conf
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
for deb in "${DEBS[@]}"; do
  case "${deb##*/}" in talvo-common_*) continue ;; esac
  if dpkg-deb -c "$deb" | grep -q '/usr/share/talvo/'; then fail "${deb##*/} holds shared files"; fi
done

# Dependencies come from the binaries.
dpkg-deb -f "$PACKAGES/out/talvomon-headless_"*.deb Depends | grep -q 'libc6' || fail "talvomon-headless has no computed library dependencies"

# Maintainer scripts: valid shell, and the server's purge never deletes the stored projects.
for deb in "${DEBS[@]}"; do
  control=$WORK/control/${deb##*/}
  mkdir -p "$control"
  dpkg-deb -e "$deb" "$control"
  for script in "$control"/{preinst,postinst,prerm,postrm}; do
    [ -e "$script" ] || continue
    sh -n "$script" || fail "${deb##*/}: ${script##*/} is no valid shell script"
  done
done
server_postrm=$WORK/control/$(basename "$PACKAGES/out/talvo-server_"*.deb)/postrm
if grep -q 'rm .*/var/lib/talvo-server' "$server_postrm" 2>/dev/null; then
  fail "talvo-server's purge deletes the shared projects"
fi

for f in "$ROOT"/usr/share/applications/*.desktop; do
  [ -e "$f" ] || continue
  desktop-file-validate "$f" || fail "desktop-file-validate ${f##*/}"
done
for f in "$ROOT"/usr/share/metainfo/*.xml; do
  [ -e "$f" ] || continue
  appstreamcli validate --no-net "$f" >"$WORK/as.log" 2>&1 || { cat "$WORK/as.log"; fail "appstreamcli ${f##*/}"; }
done

# The service unit as installed, with its program taken from the extracted tree.
mkdir -p "$WORK/unit"
sed "s|/usr/bin/talvomon-headless|$ROOT/usr/bin/talvomon-headless|" \
  "$ROOT/lib/systemd/system/talvomon-headless.service" >"$WORK/unit/talvomon-headless.service"
if ! systemd-analyze verify --man=no "$WORK/unit/talvomon-headless.service" >"$WORK/unit.log" 2>&1; then
  cat "$WORK/unit.log"
  fail "systemd-analyze verify talvomon-headless.service"
fi

# The Prometheus examples as installed pass promtool's check (the rule file is found beside it).
if command -v promtool >/dev/null; then
  promtool check config "$ROOT/usr/share/doc/talvomon-headless/examples/prometheus.yml" >/dev/null \
    || fail "promtool check config on the installed example"
fi

# Every option the README shows for a program ("    build/bin/PROGRAM [...]") is in its man
# page: a long option, a slash switch or a project argument.
man_text() { zcat "$ROOT/usr/share/man/man1/$1.1.gz" | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g'; }
for program in talvomon talvomon-headless talvoset; do
  [ -e "$ROOT/usr/share/man/man1/$program.1.gz" ] || continue
  synopsis=$(grep -E "^    build/bin/$program( |$)" "$source_dir/README.md" | head -1)
  [ -n "$synopsis" ] || { fail "the README shows no command line of $program"; continue; }
  mapfile -t options < <(grep -oE -- '--[a-z-]+|/[a-z]+=?|[A-Z]+\.xml|/NAME\.xml' <<<"${synopsis#*build/bin/$program}" | sort -u)
  [ ${#options[@]} -gt 0 ] || fail "no options found in the README's line for $program"
  page=$(man_text "$program")
  for option in "${options[@]}"; do
    grep -qF -- "$option" <<<"$page" || fail "the man page of $program lacks $option (the README names it)"
  done
  echo "man page of $program names: ${options[*]}"
done

finish "packages checked: ${#DEBS[@]}"
