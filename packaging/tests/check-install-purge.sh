#!/usr/bin/env bash
# The packages installed for real with dpkg, then removed and purged, in a throwaway root: an
# overlay over / in a private mount namespace, so that nothing reaches this machine's own
# system. Checks what the maintainer scripts leave: the service's folder exists after install
# (before any start), purge of the headless monitor removes what it made wherever systemd put
# it for its dynamic user, and purge of the server keeps the shared projects and says so.
#   check-install-purge.sh PACKAGES
source "$(dirname "$0")/lib.sh"
load_packages "$1"
[ "$(id -u)" -eq 0 ] || skip "a throwaway root needs root (an overlay of / in a private mount namespace)"
need_tools unshare chroot dpkg

if [ -z "${TALVO_THROWAWAY_ROOT:-}" ]; then
  make_work
  # The namespace ends with the script; its mounts go with it.
  TALVO_THROWAWAY_ROOT=$WORK unshare --mount --propagation private bash "$0" "$PACKAGES"
  exit $?
fi

work=$TALVO_THROWAWAY_ROOT
mkdir -p "$work/upper" "$work/overlay-work" "$work/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$work/root" \
  || skip "this kernel or container allows no overlay mount"
new=$work/root
mount -t proc proc "$new/proc"
mount --rbind /dev "$new/dev"
mount -t tmpfs tmpfs "$new/tmp"
mkdir -p "$new/tmp/debs"
cp "${DEBS[@]}" "$new/tmp/debs/"
in_root() { chroot "$new" "$@"; }
# This machine's own packages of the same names would hide what the scripts do.
for name in talvo-common talvomon talvomon-headless talvoset talvo-server; do
  if in_root dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    skip "$name is installed on this machine itself"
  fi
done

echo "== install"
inside=()
for deb in "$new"/tmp/debs/*.deb; do inside+=("${deb#"$new"}"); done
in_root dpkg -i "${inside[@]}" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "dpkg -i"; finish; }
grep -E '^(Setting up|talvo)' "$work/install.txt"

[ -d "$new/var/lib/talvomon" ] || fail "the service's folder /var/lib/talvomon does not exist after install"
mode=$(stat -c '%a %U' "$new/var/lib/talvomon" 2>/dev/null)
[ "$mode" = "700 root" ] || fail "/var/lib/talvomon is '$mode' before the first start (700 root expected)"
[ -d "$new/var/lib/talvo-server/storage" ] || fail "no storage folder for the server"
[ -d "$new/var/lib/talvo" ] || fail "no machine-wide settings folder /var/lib/talvo"

# What systemd does at the service's first start with DynamicUser=yes: the state and log folders
# move under private/ with links in their places; the service writes its files there.
install -d -m 0700 "$new/var/lib/private" "$new/var/log/private"
mv "$new/var/lib/talvomon" "$new/var/lib/private/talvomon"
ln -s private/talvomon "$new/var/lib/talvomon"
mkdir -p "$new/var/log/private/talvomon"
ln -s private/talvomon "$new/var/log/talvomon"
printf '[CLOUD]\nCODE=sealed\n' >"$new/var/lib/talvomon/talvomon.ini"
head -c 32 /dev/urandom >"$new/var/lib/talvomon/talvo-machine.key"
printf 'book' >"$new/var/log/talvomon/20261214.xls"
mkdir -p "$new/var/lib/talvo-server/storage/building-a"
printf '<root/>\n' >"$new/var/lib/talvo-server/storage/building-a/campus.xml"

echo "== purge talvo-server"
in_root dpkg --purge talvo-server >"$work/purge-server.txt" 2>&1 || { cat "$work/purge-server.txt"; fail "dpkg --purge talvo-server"; }
cat "$work/purge-server.txt"
[ -f "$new/var/lib/talvo-server/storage/building-a/campus.xml" ] || fail "purging talvo-server deleted the shared projects"
grep -q "shared projects in /var/lib/talvo-server are kept" "$work/purge-server.txt" \
  || fail "purging talvo-server does not say that the projects are kept"

echo "== purge talvomon-headless"
in_root dpkg --purge talvomon-headless >"$work/purge-headless.txt" 2>&1 \
  || { cat "$work/purge-headless.txt"; fail "dpkg --purge talvomon-headless"; }
cat "$work/purge-headless.txt"
for path in /var/lib/talvomon /var/lib/private/talvomon /var/log/talvomon /var/log/private/talvomon; do
  if [ -e "$new$path" ] || [ -L "$new$path" ]; then fail "purging talvomon-headless left $path"; fi
done
grep -q "removed its settings" "$work/purge-headless.txt" || fail "purging talvomon-headless does not say what it removed"

echo "== purge the rest"
rest=$(in_root dpkg-query -W -f='${Package}\n' 'talvo*' 2>/dev/null | grep -E '^(talvomon|talvoset|talvo-common)$' | tr '\n' ' ')
# shellcheck disable=SC2086
in_root dpkg --purge $rest >"$work/purge-rest.txt" 2>&1 || { cat "$work/purge-rest.txt"; fail "dpkg --purge $rest"; }
[ -e "$new/var/lib/talvo" ] && fail "purging talvo-common left /var/lib/talvo"
left=$(in_root dpkg-query -W -f='${Package} ${Status}\n' 'talvo*' 2>/dev/null | grep -v 'not-installed' || true)
[ -z "$left" ] || fail "packages left after purge: $left"

finish "installed, removed and purged in a throwaway root"
