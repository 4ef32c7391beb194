#!/usr/bin/env bash
# Runs a Qt Test program of the Windows build under Wine on Qt's offscreen platform, and prints
# its log:
#   qt-test.sh WINE_RUN TEST_EXE [ARGUMENTS...]
# A Qt test on Windows with no console of its own writes its log with OutputDebugString, which
# nobody reads under Wine: the log goes to a file instead. Exit status: the program's.
set -uo pipefail
wine_run=$1 program=$2
shift 2
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
ORVALIN_WINE_OUTPUT=$log "$wine_run" "$program" -platform offscreen -o "Z:${log//\//\\},txt" "$@"
status=$?
tr -d '\r' <"$log"
exit $status
