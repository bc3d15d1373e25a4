#!/usr/bin/env bash
# Times a one-shot run of orbly-nowplaying-helper ("send 2") from process start to the
# moment the player receives PlayPause, against a fake MPRIS player on a private session
# bus. Our target: median under 100 ms.
#
#   bench/media/oneshot_latency.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target orbly-nowplaying-helper >/dev/null
exec dbus-run-session -- /usr/bin/python3 "$here/oneshot_latency.py" "$build/libexec/orbly/orbly-nowplaying-helper" \
  "$here/../../tests/e2e/now_playing/fake_player.py" "$runs"
