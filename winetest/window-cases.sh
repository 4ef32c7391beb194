#!/usr/bin/env bash
# The window (WindowOnDrivesTest.exe) under Wine on drive letters mapped to fresh tmpfs volumes,
# one test function a call:
#   window-cases.sh FUNCTION WINE_RUN TEST_EXE WORK_FOLDER
# E: holds 2 MiB, F: 256 MiB (written only as far as the run gets), G: 4 MiB, H: 2 MiB mounted
# read-only. Exit 0 passed, 1 failed, 77 skipped (no root to mount, or no Wine).
set -uo pipefail
function=$1 wine_run=$2 program=$3 work=$4/$1
skip=77
# A plain run of a few MiB takes seconds; anything near this limit hangs.
export ORVALIN_WINE_SECONDS=180

mounts=()
cleanUp() {
    for folder in "${mounts[@]}"; do
        rm -f "$prefix/dosdevices/$(basename "$folder" | tr '[:upper:]' '[:lower:]'):"
        umount -l "$folder"
    done
    rm -rf "$work"
}
# shellcheck source-path=SCRIPTDIR source=drive-cases-prologue.sh
. "$(dirname "$0")/drive-cases-prologue.sh"

for drive in E:size=2m F:size=256m G:size=4m H:size=2m,ro; do
    letter=${drive%%:*}
    folder=$work/$letter
    mkdir -p "$folder"
    mount -t tmpfs -o "${drive#*:}" orvalin-wine "$folder" || {
        echo "skipped: could not mount a tmpfs volume"
        exit $skip
    }
    mounts+=("$folder")
    ln -sfn "$folder" "$prefix/dosdevices/${letter,,}:"
done
# Wine learns the drive letters when its services start with the prefix's server.
WINEPREFIX=$prefix wineserver -k 2>/dev/null
WINEPREFIX=$prefix wineserver -w

"$(dirname "$0")/qt-test.sh" "$wine_run" "$program" "$function"
