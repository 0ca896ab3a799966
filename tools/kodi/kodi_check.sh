#!/usr/bin/env bash
# Reads the demo library with a real Kodi (Debian's kodi 20 package): headless
# under Xvfb, its JSON-RPC web server on loopback, the "local information
# only" scraper, films and series as two sources the way a user would set
# them up. Prints what Kodi lists: titles, years, ids, artwork, trailer,
# seasons, episodes and sets. Not part of scripts/test: it needs
# `apt-get install kodi xvfb` and takes a minute.
#
# Usage: tools/kodi/kodi_check.sh [DEMO_LIBRARY]   (default ./demo-library,
# made with scripts/demo when missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
library=${1:-$root/demo-library}
work=${KODI_CHECK_DIR:-/tmp/vidorel-kodi-check}
port=${KODI_CHECK_PORT:-18089}
display=${KODI_CHECK_DISPLAY:-:87}

for tool in kodi Xvfb sqlite3 curl python3; do
  command -v "$tool" >/dev/null || { echo "kodi-check: $tool is missing (apt-get install kodi xvfb sqlite3 curl)" >&2; exit 2; }
done
[ -d "$library" ] || scripts/demo >/dev/null

# A copy of the library split into one source per kind of content, with a
# tiny video where a user's film or episode file would be.
# KODI_CHECK_PREPARED=1 reads the copy as it is (after editing a file there).
if [ "${KODI_CHECK_PREPARED:-0}" = 1 ]; then
  rm -rf "$work/home"
  mkdir -p "$work/home"
else
  rm -rf "$work"
  mkdir -p "$work/movies" "$work/tvshows" "$work/home"
fi
[ "${KODI_CHECK_PREPARED:-0}" = 1 ] || for dir in "$library"/*/; do
  name=$(basename "$dir")
  if [ -f "$dir/tvshow.nfo" ]; then
    cp -r "$dir" "$work/tvshows/"
    for season in "$work/tvshows/$name"/*/; do
      number=$(basename "$season" | sed -n 's/.* S\([0-9][0-9]*\)$/\1/p')
      [ -n "$number" ] || continue
      for episode in 01 02; do
        head -c 4096 /dev/zero >"$season/S${number}E${episode}.mkv"
        # With the local-only scraper an episode is known from its own NFO
        # alone; KODI_CHECK_EPISODE_NFO=1 gives each one, as such a user has.
        [ "${KODI_CHECK_EPISODE_NFO:-0}" = 1 ] && printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
          "<episodedetails><title>قسمت $episode</title><season>$((10#$number))</season><episode>$((10#$episode))</episode></episodedetails>" \
          >"$season/S${number}E${episode}.nfo"
      done
    done
  elif [ -f "$dir/movie.nfo" ]; then
    cp -r "$dir" "$work/movies/"
    head -c 4096 /dev/zero >"$work/movies/$name/$name.mkv"
  fi
done

userdata=$work/home/.kodi/userdata
mkdir -p "$userdata"
cat >"$userdata/guisettings.xml" <<EOF
<settings version="2">
  <setting id="services.webserver">true</setting>
  <setting id="services.webserverport">$port</setting>
  <setting id="services.webserverauthentication">true</setting>
  <setting id="services.webserverusername">kodi</setting>
  <setting id="services.webserverpassword">kodi</setting>
  <setting id="services.esallinterfaces">false</setting>
  <setting id="lookandfeel.font">Arial</setting>
  <setting id="videolibrary.showemptytvshows">true</setting>
</settings>
EOF
cat >"$userdata/sources.xml" <<EOF
<sources>
  <video>
    <default pathversion="1"></default>
    <source><name>Films</name><path pathversion="1">$work/movies/</path><allowsharing>true</allowsharing></source>
    <source><name>Series</name><path pathversion="1">$work/tvshows/</path><allowsharing>true</allowsharing></source>
  </video>
</sources>
EOF

rpc() {
  curl -s -u kodi:kodi -H 'Content-Type: application/json' \
    --data "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"$1\",\"params\":${2:-{\}}}" \
    "http://127.0.0.1:$port/jsonrpc"
}

xvfb_pid= kodi_pid=
# Kodi is asked to quit, then ended; only the two processes started here.
stop() {
  if [ -n "$kodi_pid" ] && kill -0 "$kodi_pid" 2>/dev/null; then
    rpc Application.Quit >/dev/null 2>&1 || true
    for _ in $(seq 1 20); do kill -0 "$kodi_pid" 2>/dev/null || break; sleep 0.5; done
    kill "$kodi_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  true
}
trap stop EXIT

Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
sleep 1
kodi_bin=${KODI_BIN:-/usr/lib/x86_64-linux-gnu/kodi/kodi.bin}
[ -x "$kodi_bin" ] || kodi_bin=$(command -v kodi)
HOME=$work/home DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 "$kodi_bin" --windowing=x11 >"$work/kodi.out" 2>&1 &
kodi_pid=$!

for _ in $(seq 1 120); do
  rpc JSONRPC.Ping 2>/dev/null | grep -q pong && break
  kill -0 "$kodi_pid" 2>/dev/null || { echo "kodi-check: kodi ended" >&2; tail -20 "$work/kodi.out" >&2; exit 1; }
  sleep 1
done
rpc JSONRPC.Ping | grep -q pong || { echo "kodi-check: no JSON-RPC answer on port $port" >&2; exit 1; }

# What the source dialog's "set content" stores: films in folders named after
# them, series one per folder, both with the local-only scraper.
database=$(ls "$userdata"/Database/MyVideos*.db | sort -V | tail -n 1)
sqlite3 "$database" <<EOF
DELETE FROM path WHERE strPath IN ('$work/movies/', '$work/tvshows/');
INSERT INTO path (strPath, strContent, strScraper, scanRecursive, useFolderNames, strSettings, noUpdate, exclude, allAudio)
  VALUES ('$work/movies/', 'movies', 'metadata.local', 2147483647, 1, '', 0, 0, 0);
INSERT INTO path (strPath, strContent, strScraper, scanRecursive, useFolderNames, strSettings, noUpdate, exclude, allAudio)
  VALUES ('$work/tvshows/', 'tvshows', 'metadata.local', 0, 0, '', 0, 0, 0);
EOF

rpc VideoLibrary.Scan '{"showdialogs":false}' >/dev/null
sleep 3
for _ in $(seq 1 180); do
  rpc XBMC.GetInfoBooleans '{"booleans":["Library.IsScanningVideo"]}' | grep -q '"Library.IsScanningVideo":false' && break
  sleep 1
done

{
  echo '{'
  echo '"movies":'; rpc VideoLibrary.GetMovies '{"properties":["title","originaltitle","year","premiered","rating","votes","runtime","genre","country","studio","director","writer","uniqueid","set","setid","trailer","art","file"]}'
  echo ',"sets":'; rpc VideoLibrary.GetMovieSets '{"properties":["title","art"]}'
  echo ',"tvshows":'; rpc VideoLibrary.GetTVShows '{"properties":["title","originaltitle","year","premiered","rating","uniqueid","episodeguide","season","episode","art"]}'
  echo ',"seasons":'; rpc VideoLibrary.GetSeasons '{"properties":["season","title","showtitle","episode","art"]}'
  echo ',"episodes":'; rpc VideoLibrary.GetEpisodes '{"properties":["title","season","episode","showtitle","file"]}'
  echo '}'
} >"$work/listing.json"
python3 "$root/tools/kodi/kodi_listing.py" "$work/listing.json"
grep -E "episode guide|episodeguide|NFO|nfo" "$work/home/.kodi/temp/kodi.log" | grep -v "^$" | tail -n 10 || true
echo "kodi-check: the whole answer is $work/listing.json, Kodi's log $work/home/.kodi/temp/kodi.log"
