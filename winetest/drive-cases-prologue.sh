# shellcheck shell=bash
# The start that cli-cases.sh and window-cases.sh share, sourced once the case script has set
# wine_run, program (the Windows program, whose Wine prefix the case uses), work (the case's own
# folder) and skip (the exit status for a skipped case), and defined cleanUp, which unmounts what
# the case mounts. Skips without root; sets prefix to the program's Wine prefix; leaves an empty
# work folder, cleaned up on exit.
# shellcheck disable=SC2154 # those variables are the sourcing script's

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: mounting tmpfs volumes needs root"
    exit "$skip"
fi
if ! prefix=$("$wine_run" --prefix "$(basename "$program" .exe)" 2>&1); then
    echo "$prefix"
    [[ $prefix == skipped:* ]] && exit "$skip"
    exit 1
fi

# What an interrupted earlier run of the case left mounted goes first.
for folder in "$work"/?; do
    mountpoint -q "$folder" && umount -l "$folder"
done
rm -rf "$work"
mkdir -p "$work"
trap cleanUp EXIT
