#!/usr/bin/env bash
# Builds the Debian package from a build folder (default build/) and checks it as a user gets
# it: unpacked into a temporary root with dpkg -x, the programs find the shipped configuration
# in ../share/verdimet beside them (verdimet-cli decodes the sample with every protocol
# computed, verdimet-sim finds its programs), the desktop entry is valid, and lintian reports
# no error (its warnings are printed).
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
build=$(cd "${1:-build}" && pwd)

fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build"/verdimet_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack could not build the package"
debs=("$build"/verdimet_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no verdimet_*.deb in $build"
deb=${debs[0]}
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root/unpacked"
usr=$root/unpacked/usr

for file in bin/verdimet-cli bin/verdimet-sim share/verdimet/config/protocols.xml \
  share/verdimet/protocols/OJIP.pbin share/verdimet/protocols/OJIP.xml \
  share/man/man1/verdimet-cli.1.gz share/doc/verdimet/copyright share/doc/verdimet/changelog.gz; do
  [ -f "$usr/$file" ] || fail "the package lacks /usr/$file"
done
if [ -f "$usr/bin/verdimet" ]; then
  for file in share/applications/verdimet.desktop share/icons/hicolor/scalable/apps/verdimet.svg; do
    [ -f "$usr/$file" ] || fail "the package holds the desktop program but not /usr/$file"
  done
  desktop-file-validate "$usr/share/applications/verdimet.desktop"
fi
desktop-file-validate packaging/verdimet.desktop

# Run as a user would, from a folder of their own, with no configuration of their own.
mkdir "$root/work" "$root/user-data"
cd "$root/work"
export XDG_DATA_HOME=$root/user-data
"$usr/bin/verdimet-cli" decode --image "$source/samples/sample.img" --json >decoded.json ||
  fail "the unpacked verdimet-cli could not decode the sample"
# A protocol measurement with computed results shows that the configuration was found.
grep -q '"visible":' decoded.json ||
  fail "the unpacked verdimet-cli computed nothing: it did not find /usr/share/verdimet"
"$usr/bin/verdimet-sim" --generate 3 --seed 1 --write-image generated.img >/dev/null ||
  fail "the unpacked verdimet-sim did not find its protocol programs"
echo "unpacked programs: configuration found in usr/share/verdimet"
cd "$source"

# Errors fail the check; warnings and notes are shown.
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "check-package: passed"
