#!/usr/bin/env bash
# Times orbly-hook from process start to printed reply against a local server, beside a
# minimal C client doing the same connect-send-read (the floor). Our target: orbly-hook's
# median at most 1.15 times the floor's, in one run with the two interleaved.
#
#   bench/agents/hook_latency.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-500}
cmake --build "$build" --target orbly-hook agents_hook_latency agents_floor_client >/dev/null
exec "$build/bin/bench/agents_hook_latency" "$build/libexec/orbly/orbly-hook" \
  "$build/bin/bench/agents_floor_client" "$runs"
