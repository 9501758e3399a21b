#!/usr/bin/env bash
# The seeded random journey against the built program: a hurried user, another program on the same
# file, kills and a full disk, checked against a model of the garage after every step.
#   tools/random-journey.sh [--seed N] [--seconds S] [--actions M] [--keep a,b,c] [--shrink S]
# Runs the program in build/ or in the build folder JV_BUILD names; exits non-zero on a fault.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${JV_BUILD:-$root/build}"
if [[ ! -x "$build/mainapp/jorvane" ]]; then
  echo "no program in $build (build first, or name the build folder in JV_BUILD)" >&2
  exit 2
fi
if [[ ! -d "$root/tests/e2e/node_modules/playwright-core" ]]; then
  (cd "$root/tests/e2e" && npm install --no-audit --no-fund --loglevel=error)
fi
export LANG=C.UTF-8 TZ=UTC
export JV_JORVANE="$build/mainapp/jorvane" JV_DATA="$build/data"
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"
exec node "$root/tests/e2e/journey/main.mjs" "$@"
