#!/usr/bin/env bash
# Runs a Windows program under Wine, in the Wine folder given first: the Windows
# toolchain's CMAKE_CROSSCOMPILING_EMULATOR, through which ctest, test discovery
# and the build's own steps start the programs. Windows programs end their
# lines with \r\n; test discovery and log readers expect \n, so the carriage
# returns are dropped from both output streams. No Wine debug channels (its
# fixme lines would mix into the output) and no prompts to install Mono or Gecko.
# Usage: scripts/wine-run.sh WINEPREFIX PROGRAM [ARGS...]
set -uo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine "$@" 2> >(tr -d '\r' >&2) | tr -d '\r'
exit "${PIPESTATUS[0]}"
