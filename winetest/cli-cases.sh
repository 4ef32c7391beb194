#!/usr/bin/env bash
# orvalin-cli.exe under Wine on drive letters mapped to tmpfs volumes, one case per call:
#   cli-cases.sh CASE WINE_RUN CLI_EXE WORK_FOLDER
# Each case mounts its volumes under WORK_FOLDER, maps them to letters in the program's Wine
# prefix ($WINEPREFIX/dosdevices/e: a link to the folder), runs the program and checks its log,
# standard error, exit status and what it left on the volume. Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

case_name=$1
wine_run=$2
cli=$3
work=$4/$case_name
skip=77
MiB=$((1024 * 1024))
program=$(basename "$cli" .exe)

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
expect_eq() { # what actual expected
    [ "$2" == "$3" ] || fail "$1: expected '$3', got '$2'"
}
expect_match() { # what text extended-regex
    grep -Eq -- "$3" <<<"$2" || fail "$1: '$2' does not match '$3'"
}

mounts=()
letters=()
cleanUp() {
    for letter in "${letters[@]}"; do
        rm -f "$prefix/dosdevices/$letter:"
    done
    for folder in "${mounts[@]}"; do
        umount -l "$folder"
    done
    rm -rf "$work"
}
# shellcheck source-path=SCRIPTDIR source=drive-cases-prologue.sh
. "$(dirname "$0")/drive-cases-prologue.sh"

# mapDrive LETTER BYTES [mount options]: a fresh tmpfs of BYTES at LETTER:, in $work/LETTER.
mapDrive() {
    local folder=$work/$1
    mkdir -p "$folder"
    mount -t tmpfs -o "size=$2${3:+,$3}" orvalin-wine "$folder" || {
        echo "skipped: could not mount a tmpfs volume"
        exit $skip
    }
    mounts+=("$folder")
    letters+=("$1")
    ln -sfn "$folder" "$prefix/dosdevices/$1:"
}

# The program's output as text: lines end in CR LF on Windows.
readOutput() {
    out=$(tr -d '\r' <"$work/out")
    err=$(tr -d '\r' <"$work/err")
}

# Wine learns the drive letters, and which are removable, when its services start with the
# prefix's server: a new server for each run, so that it sees this case's drives.
restartWine() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    WINEPREFIX=$prefix wineserver -w
}

# Runs the program with the given arguments; its output in $out and $err, exit status in $status.
runCli() {
    restartWine
    "$wine_run" "$cli" "$@" >"$work/out" 2>"$work/err"
    status=$?
    readOutput
}

# Starts the program in the background and waits until its test file on the volume in FOLDER grows.
startCli() { # FOLDER ARGUMENTS...
    local folder=$1
    shift
    restartWine
    ORVALIN_WINE_PIDFILE=$work/pid "$wine_run" "$cli" "$@" >"$work/out" 2>"$work/err" &
    runner=$!
    for _ in $(seq 1 1500); do
        local file
        file=$(find "$folder" -maxdepth 1 -name '*.XXX' -size +1M | head -1)
        [ -n "$file" ] && [ -s "$work/pid" ] && return 0
        sleep 0.02
    done
    fail "no test file grew on the volume within 30 s"
    finishCli
    return 1
}

finishCli() {
    wait "$runner"
    status=$?
    readOutput
}

group() { # NUMBER: with its digits grouped by commas, as the program writes it
    sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"
}

testFiles() { # FOLDER: the test files' names, one a line
    find "$1" -maxdepth 1 -type f -name '*.XXX' -printf '%f\n' | sort
}

# The log of a run on an empty drive: one test file, its bytes and the summary.
checkOneFileLog() { # LETTER FOLDER
    local file
    file=$(testFiles "$2")
    expect_eq "test files on the drive" "$(wc -l <<<"$file")" 1
    logged_bytes=$(sed -n 2p <<<"$out" | cut -d' ' -f1 | tr -d ,)
    local grouped
    grouped=$(group "${logged_bytes:-0}")
    expect_eq "log" "$out" "Testing \"$1:\\$file\"
$grouped bytes tested
 
Finished Testing
0 errors
$grouped bytes tested"
    logged_file=$2/$file
}

allBytesAre() { # FILE FROM COUNT BYTE(octal)
    [ "$(tail -c +$(($2 + 1)) "$1" | head -c "$3" | tr -d "\\$4" | wc -c)" -eq 0 ]
}

case $case_name in
healthy)
    mapDrive e $((2 * MiB))
    runCli E:
    expect_eq "exit status" $status 0
    checkOneFileLog E "$work/e"
    expect_eq "bytes in the test file" "$(stat -c %s "$logged_file")" "$logged_bytes"
    expect_match "verdict" "$err" "^PASS E: .*: $(group "$logged_bytes") bytes tested and verified from the medium, 0 errors, "
    expect_eq "verdict lines" "$(wc -l <<<"$err")" 1
    allBytesAre "$logged_file" 0 "$logged_bytes" 377 || fail "the test file does not hold 0xFF"
    free=$(df --output=avail -B1 "$work/e" | tail -1)
    [ "$free" -le 1024 ] || fail "$free bytes were left untested"
    ;;
full)
    mapDrive e $((2 * MiB))
    head -c $((2 * MiB)) /dev/zero >"$work/e/data.bin" 2>/dev/null
    runCli E:
    expect_eq "exit status" $status 2
    expect_match "verdict" "$err" "^NOT TESTED E: "
    expect_eq "test files on the drive" "$(testFiles "$work/e")" ""
    expect_eq "data left alone" "$(stat -c %s "$work/e/data.bin")" $((2 * MiB))
    ;;
readonly)
    mapDrive e $((2 * MiB)) ro
    runCli E:
    expect_eq "exit status" $status 2
    expect_eq "log" "$out" ""
    # Wine reports a read-only mount as access denied, where Windows says the medium is
    # write-protected (error 19): the likely cause the message adds is Wine's, not tested here.
    expect_match "message" "$err" "^orvalin-cli: E: \\(E:\\\\\\): File access denied\\. \\("
    expect_match "verdict" "$err" "^NOT TESTED E: "
    expect_eq "files on the drive" "$(ls -A "$work/e")" ""
    ;;
gone)
    # The run notices at its next failure, the full drive: big enough to outlast the start.
    mapDrive e $((512 * MiB))
    if startCli "$work/e" E:; then
        rm "$prefix/dosdevices/e:"
        finishCli
        expect_eq "exit status" $status 2
        expect_match "verdict" "$err" "^NOT TESTED E: .*the drive went away"
    fi
    ;;
ctrl-c)
    # Big enough that the run is still writing when the signal comes.
    mapDrive e $((1024 * MiB))
    if startCli "$work/e" E:; then
        kill -INT "$(cat "$work/pid")"
        finishCli
        expect_eq "exit status" $status 130
        expect_match "verdict" "$err" "^STOPPED E: "
        checkOneFileLog E "$work/e"
        [ "$logged_bytes" -lt $((1024 * MiB)) ] || fail "the run was not stopped"
        # The counted blocks hold 0xFF; the block whose cycle was cut short may follow as zeros.
        size=$(stat -c %s "$logged_file")
        [ "$size" -eq "$logged_bytes" ] || [ "$size" -eq $((logged_bytes + 512)) ] ||
            fail "the test file holds $size bytes for $logged_bytes counted"
        allBytesAre "$logged_file" 0 "$logged_bytes" 377 || fail "the counted blocks do not hold 0xFF"
        allBytesAre "$logged_file" "$logged_bytes" $((size - logged_bytes)) 000 ||
            fail "the uncounted block does not hold 0x00"
    fi
    ;;
capacity)
    mapDrive e $((2 * MiB))
    runCli --capacity E:
    expect_eq "exit status" $status 0
    expect_match "log" "$out" "^Testing \"E:\\\\[^\\\\]+\\.XXX\""
    tested=$(sed -n 2p <<<"$out")
    expect_eq "summary" "$(tail -n 5 <<<"$out")" "Finished Testing
0 errors
$tested
${tested% tested} hold their data
0 bytes lost"
    expect_match "verdict" "$err" "^PASS E: "
    ;;
report)
    mapDrive e $((2 * MiB))
    # Named in letters no code page holds together: the file name goes through as UTF-8.
    report="$work/Bericht Ä € 💾.json"
    runCli --report "Z:${report//\//\\}" E:
    expect_eq "exit status" $status 0
    json=$(tr -d ' \n' <"$report")
    bytes=$(sed -n 2p <<<"$out" | cut -d' ' -f1 | tr -d ,)
    expect_match "report" "$json" '"verdict":"PASS"'
    expect_match "report" "$json" '"exitStatus":0'
    expect_match "report" "$json" '"mode":"full"'
    expect_match "report" "$json" '"letter":"E"'
    expect_match "report" "$json" '"driveWentAway":false'
    expect_match "report" "$json" "\"bytesTested\":$bytes,"
    expect_match "report" "$json" '"started":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"'
    ;;
quick)
    # Wine answers where any file's clusters lie with a stub that maps nothing: the check is
    # refused before a file is made, and the full check named.
    mapDrive e $((16 * MiB))
    free=$(df --output=avail -B1 "$work/e" | tail -1)
    runCli --quick E:
    expect_eq "exit status" $status 2
    expect_eq "log" "$out" ""
    expect_match "verdict" "$err" "^NOT TESTED E: .*with no map \\(as Wine does\\).*; nothing was written\\. orvalin-cli --capacity E: is the full check"
    expect_eq "files on the drive" "$(ls -A "$work/e")" ""
    expect_eq "free bytes" "$(df --output=avail -B1 "$work/e" | tail -1)" "$free"
    ;;
map)
    # A PNG map is painted without a display; a name that is neither .png nor .svg is refused
    # before the run.
    mapDrive e $((2 * MiB))
    runCli --map "Z:${work//\//\\}\\map.PNG" E:
    expect_eq "exit status" $status 0
    expect_eq "PNG signature" "$(head -c 8 "$work/map.PNG" | od -An -tx1 | tr -d ' ')" 89504e470d0a1a0a
    expect_eq "messages" "$(grep -v '^PASS E: ' <<<"$err")" ""
    rm -f "$work"/e/*.XXX
    runCli --map "Z:${work//\//\\}\\map.gif" E:
    expect_eq "exit status" $status 2
    expect_eq "test files on the drive" "$(testFiles "$work/e")" ""
    [ ! -e "$work/map.gif" ] || fail "a map was written under a name it refuses"
    ;;
list)
    mapDrive f $((2 * MiB))
    echo STICK >"$work/f/.windows-label"
    # Wine tells a drive removable by its type in the registry.
    ORVALIN_WINE_PREFIX=$program "$wine_run" reg add 'HKLM\Software\Wine\Drives' /v f: /d floppy /f >/dev/null
    runCli --list
    expect_eq "exit status" $status 0
    expect_match "header" "$out" "^Drive  Name"
    free=$(group "$(df --output=avail -B1 "$work/f" | tail -1)")
    expect_match "removable drive" "$out" "^F: +STICK \\(F:\\) +F:\\\\ +2,097,152 +$free\$"
    ;;
*)
    echo "no case $case_name"
    exit 2
    ;;
esac

if [ $failures -gt 0 ]; then
    echo "--- standard output"
    echo "$out"
    echo "--- standard error"
    echo "$err"
    exit 1
fi
echo "passed"
