#!/usr/bin/env bash
# usage: installed_package_test.sh BUILD_DIR SOURCE_DIR VERSION
# Makes the packages, unpacks the .deb (dpkg -x) and the .tar.gz into scratch
# roots, and checks the installed programs find their resources and file the
# demo links into folders.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vidorel-package.XXXXXX")
standin_pid=
finish() {
  if [ -n "$standin_pid" ]; then
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  [ -n "${VIDOREL_KEEP_SCRATCH:-}" ] && echo "kept $scratch" || rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The packages, from the tree ctest runs in.
if ! (cd "$build" && cpack -G "DEB;TGZ" -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack"
fi
debs=("$scratch"/out/*.deb)
tars=("$scratch"/out/*.tar.gz)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
[ ${#tars[@]} -eq 1 ] && [ -f "${tars[0]}" ] || fail "expected one .tar.gz, got: ${tars[*]}"
deb=${debs[0]}
tar=${tars[0]}
echo "packages: $(basename "$deb") $(stat -c %s "$deb") bytes, $(basename "$tar") $(stat -c %s "$tar") bytes"

# What the .deb says about itself.
[ "$(dpkg-deb -f "$deb" Package)" = vidorel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libcurl libsqlite3 libfribidi libfreetype; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# The layout: programs, resources, licence, menu entry and icon.
root=$scratch/deb-root
dpkg -x "$deb" "$root"
for file in usr/bin/vidorel usr/bin/vidorel-cli \
  usr/share/vidorel/fonts/Vazirmatn-Bold.ttf usr/share/vidorel/fonts/OFL.txt \
  usr/share/vidorel/icon.ico usr/share/vidorel/i.png usr/share/vidorel/folder_mask.png \
  usr/share/vidorel/demo/links.txt usr/share/doc/vidorel/Vazirmatn-OFL.txt \
  usr/share/applications/vidorel.desktop usr/share/icons/hicolor/256x256/apps/vidorel.png; do
  [ -f "$root/$file" ] || fail "the .deb lacks $file"
done
[ -x "$root/usr/bin/vidorel-cli" ] || fail "vidorel-cli is not executable"
grep -qx 'Exec=vidorel' "$root/usr/share/applications/vidorel.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=vidorel' "$root/usr/share/applications/vidorel.desktop" || fail "desktop entry Icon"

# Settings, index, history and log kept in the scratch folder.
unset APPDATA
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

cli=$root/usr/bin/vidorel-cli
"$cli" --version >"$scratch/version.txt" || fail "vidorel-cli --version"
grep -q "$version" "$scratch/version.txt" || fail "--version printed: $(cat "$scratch/version.txt")"
# The installed program takes its resources from ../share/vidorel, not the build tree.
"$cli" config >"$scratch/config.json" || fail "vidorel-cli config"
grep -q "\"resource_dir\": \"$root/usr/share/vidorel\"" "$scratch/config.json" ||
  fail "resource folder: $(grep resource_dir "$scratch/config.json")"

# The tar archive has the same layout under one top folder.
mkdir "$scratch/tar-root"
tar -xzf "$tar" -C "$scratch/tar-root"
tar_cli=$(find "$scratch/tar-root" -path '*/bin/vidorel-cli' -type f)
[ -n "$tar_cli" ] || fail "the .tar.gz lacks bin/vidorel-cli"
[ -f "$(dirname "$tar_cli")/../share/vidorel/fonts/Vazirmatn-Bold.ttf" ] || fail "the .tar.gz lacks the font"
"$tar_cli" --version | grep -q "$version" || fail "vidorel-cli --version from the .tar.gz"

# The demo links against the stand-in, as scripts/demo files them.
catalogue=$source/resources/demo
"$build/bin/vidorel-standin" --catalogue "$catalogue" --port 0 >"$scratch/standin.log" 2>&1 &
standin_pid=$!
base=
for _ in $(seq 1 200); do
  base=$(sed -n 's/^vidorel-standin listening on //p' "$scratch/standin.log" | head -n 1)
  [ -n "$base" ] && break
  kill -0 "$standin_pid" 2>/dev/null || { cat "$scratch/standin.log" >&2; fail "the stand-in stopped"; }
  sleep 0.05
done
[ -n "$base" ] || fail "the stand-in did not say where it listens"
export VIDOREL_TMDB_API_BASE=$base VIDOREL_TMDB_IMAGE_BASE=$base VIDOREL_TRANSLATE_BASE=$base
VIDOREL_TMDB_API_KEY=$(sed -n 's/.*"api_key" *: *"\([0-9a-f]*\)".*/\1/p' "$catalogue/standin.json")
export VIDOREL_TMDB_API_KEY

library=$scratch/library
mkdir "$library"
links=$root/usr/share/vidorel/demo/links.txt
if ! "$cli" build --save-path "$library" --links "$links" --collection --yes >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  fail "vidorel-cli build"
fi
folders=$(find "$library" -mindepth 1 -maxdepth 1 -type d | wc -l)
[ "$folders" -ge 1 ] || { cat "$scratch/build.log" >&2; fail "no folder in the library"; }
posters=$(find "$library" -type f -iname '*.jpg' | wc -l)
[ "$posters" -ge 1 ] || { find "$library" >&2; fail "no poster in the library"; }
# Folder icons are drawn with the installed font and mask.
icons=$(find "$library" -type f -name foldericon.ico | wc -l)
[ "$icons" -ge 1 ] || { find "$library" >&2; fail "no folder icon in the library"; }
echo "filed $(grep -c . "$links") links into $folders folders, $posters pictures, $icons folder icons"
