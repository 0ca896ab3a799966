#!/usr/bin/env bash
# Builds vidorel-cli under AddressSanitizer and under ThreadSanitizer (in
# build-asan-cli/ and build-tsan-cli/) and runs the two checks that once
# caught faults no unit test showed:
#   asan: 200 builds in a row of one cached title with --no-icon (a heap
#         corruption at exit once aborted most of them after the summary);
#   tsan: one look-ahead build of 30 generated titles.
# Not part of scripts/test: each takes a few minutes. Exit 0 when both report
# nothing in our code (tools/sanitizers/tsan.supp lists the uninstrumented
# libraries whose insides are not checked).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=${VIDOREL_JOBS:-$(nproc)}
key=0123456789abcdef0123456789abcdef

build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDOREL_BUILD_BENCH=OFF \
    -DVIDOREL_BUILD_GUI=OFF -DVIDOREL_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs" --target vidorel-cli vidorel-standin | tail -n 1
}

with_standin() {  # bin dir, titles, work dir, command...
  local bin=$1 titles=$2 work=$3; shift 3
  "$bin/vidorel-standin" --generate "$titles" --write-links "$work/links.txt" --api-key "$key" --port 0 \
    >"$work/standin.log" 2>&1 &
  local pid=$! base=
  for _ in $(seq 1 100); do
    base=$(sed -n 's/^vidorel-standin listening on //p' "$work/standin.log" | head -n 1)
    [ -n "$base" ] && break
    sleep 0.05
  done
  (unset APPDATA; export XDG_CONFIG_HOME=$work/config VIDOREL_TMDB_API_BASE=$base VIDOREL_TMDB_IMAGE_BASE=$base \
     VIDOREL_TRANSLATE_BASE=$base VIDOREL_TMDB_API_KEY=$key; "$@") || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return "${status:-0}"
}

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build build-asan-cli -DVIDOREL_SANITIZE=ON
mkdir -p "$work/asan"
asan_runs() {
  local bad=0
  for i in $(seq 1 200); do
    mkdir -p "$work/asan/lib$i"
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp build-asan-cli/bin/vidorel-cli build \
      --save-path "$work/asan/lib$i" --yes --no-icon --links "$work/asan/links.txt" \
      >"$work/asan/out$i" 2>"$work/asan/err$i" || { bad=$((bad + 1)); tail -n 20 "$work/asan/err$i"; }
  done
  echo "asan: $bad of 200 cached builds failed"
  [ "$bad" -eq 0 ]
}
with_standin build-asan-cli/bin 1 "$work/asan" asan_runs || status=1

build build-tsan-cli -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
mkdir -p "$work/tsan/lib"
tsan_run() {
  TSAN_OPTIONS="suppressions=$root/tools/sanitizers/tsan.supp halt_on_error=0" build-tsan-cli/bin/vidorel-cli \
    build --save-path "$work/tsan/lib" --yes --links "$work/tsan/links.txt" >"$work/tsan/out" 2>"$work/tsan/err" ||
    true
  local reports
  reports=$(grep -c "WARNING: ThreadSanitizer" "$work/tsan/err" || true)
  echo "tsan: $reports report(s); $(tail -n 1 "$work/tsan/out")"
  [ "$reports" -eq 0 ] || { cat "$work/tsan/err"; return 1; }
}
with_standin build-tsan-cli/bin 30 "$work/tsan" tsan_run || status=1
exit $status
