#!/usr/bin/env bash
# Runs a Windows program under Wine in the private prefix at PREFIX_DIR
# (made on first use, no display needed), and returns its exit status once
# Wine is done.
# Usage: wine-run.sh PREFIX_DIR PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
exec </dev/null
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
shift
source "$(dirname "$0")/../tests/wine/wine-env.sh" "$prefix"
wine_run "$@"
