#!/usr/bin/env bash
# Builds the .deb packages of this build tree with CPack into PACKAGES/out and extracts them
# all into PACKAGES/root, the tree the other packaging tests check and run.
#   build-packages.sh BUILD PACKAGES
source "$(dirname "$0")/lib.sh"
build=$1
packages=$2
need_tools cpack dpkg-deb dpkg-shlibdeps fakeroot

rm -rf "$packages"
mkdir -p "$packages/out" "$packages/root"
chmod 0755 "$packages" "$packages/root"
cd "$build" || exit 1
if ! cpack -G DEB -B "$packages/out" >"$packages/cpack.log" 2>&1; then
  cat "$packages/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
mapfile -t debs < <(find "$packages/out" -maxdepth 1 -name '*.deb' | sort)
[ ${#debs[@]} -gt 0 ] || { echo "FAIL: cpack made no packages"; exit 1; }
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$packages/root" || fail "dpkg-deb -x ${deb##*/}"; done
echo "packages: ${debs[*]##*/}"
finish "packages built and extracted into $packages/root"
