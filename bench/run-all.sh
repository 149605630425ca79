#!/usr/bin/env bash
# Runs every benchmark program built by the target bench_all and prints its
# figures. Usage: bench/run-all.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench/run-all.sh BUILD_DIR}

# One entry per program in $build/bench.
benches=(
  bench_getkey
  bench_player
  bench_bar
  bench_idle
  bench_view
  bench_pager
  bench_art
  bench_search
  bench_ssh_readers
  bench_web_readers
  bench_telnet_callers
  bench_pack
)

status=0
for bench in "${benches[@]}"; do
  echo "== $bench"
  "$build/bench/$bench" || { echo "$bench failed" >&2; status=1; }
done

# The web page in a browser, a script of its own: the built program and the
# page's npm packages, which hold the browser driver.
echo "== bench_web_page"
node "$(dirname "$0")/bench_web_page.mjs" "$build/vesk" "$build/web/node_modules" ||
  { echo "bench_web_page failed" >&2; status=1; }
exit "$status"
