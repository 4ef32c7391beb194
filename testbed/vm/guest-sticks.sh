# Shell functions for the commands that the VM tests run in their guest: devices in the guest's
# RAM, device-mapper tables that fail, lose or fake, volumes made as sticks ship, and orvalin-cli
# run on them. Each function that cannot do its part says so on standard error and ends the
# command with status 90. The test sets CLI (the orvalin-cli to run) and FILE_MAP (the
# guest_file_map tool). Results go to files in a folder per case, in the working folder.
# The command that sources this runs in the host's /bin/sh, Debian's dash.
# shellcheck shell=dash

MiB=1048576
# The guest has no home folder: orvalin-cli keeps its drive letters in RAM.
export XDG_STATE_HOME=/run/scratch/state

fail() {
    echo "guest-sticks: $*" >&2
    exit 90
}

# ram_device NAME MIB: a loop device over an image of MIB MiB in RAM; prints its path.
ram_device() {
    truncate -s "$(($2 * MiB))" "/run/scratch/$1.img" || fail "cannot make /run/scratch/$1.img"
    losetup -f --show "/run/scratch/$1.img" || fail "cannot attach /run/scratch/$1.img"
}

# sectors DEVICE: the device's size in 512-byte sectors.
sectors() {
    blockdev --getsz "$1" || fail "cannot read the size of $1"
}

# mapped_device NAME TABLE: a device-mapper device made from TABLE; prints its path.
mapped_device() {
    printf '%s\n' "$2" | dmsetup create "$1" || fail "dmsetup cannot create $1 from: $2"
    echo "/dev/mapper/$1"
}

# replace_table NAME TABLE: swaps the table of a device in use, as a medium that changes under
# the file system; the file system is not told.
replace_table() {
    printf '%s\n' "$2" | dmsetup load "$1" || fail "dmsetup cannot load into $1: $2"
    dmsetup suspend --nolockfs --noflush "$1" || fail "dmsetup cannot suspend $1"
    dmsetup resume "$1" || fail "dmsetup cannot resume $1"
}

# range_table DEVICE FIRST COUNT TARGET...: DEVICE as it is, but for the COUNT sectors from
# FIRST, which go to TARGET (e.g. "error", or "flakey $device $first 0 1 1 drop_writes").
range_table() {
    local device=$1 first=$2 count=$3 end
    shift 3
    end=$((first + count))
    printf '0 %s linear %s 0\n%s %s %s\n%s %s linear %s %s\n' "$first" "$device" \
        "$first" "$count" "$*" "$end" "$(($(sectors "$device") - end))" "$device" "$end"
}

# error_range DEVICE FIRST COUNT: a table whose COUNT sectors from FIRST fail every read and write.
error_range() {
    range_table "$1" "$2" "$3" error
}

# dropped_writes_range DEVICE FIRST COUNT: a table whose COUNT sectors from FIRST acknowledge
# writes and drop them; reads give what was there before.
dropped_writes_range() {
    range_table "$1" "$2" "$3" flakey "$1" "$2" 0 1 1 drop_writes
}

# wraparound_fake NAME MIB COPIES: a fake-capacity stick that claims COPIES times the MIB MiB it
# has; every address wraps onto the real ones, as on sticks whose controller ignores the upper
# address bits. Prints its path.
wraparound_fake() {
    local real table="" copy=0 device
    device=$(ram_device "$1-real" "$2")
    real=$(sectors "$device")
    while [ "$copy" -lt "$3" ]; do
        table="$table$((copy * real)) $real linear $device 0
"
        copy=$((copy + 1))
    done
    mapped_device "$1" "$table"
}

# limbo_fake NAME MIB CLAIMED_MIB: a fake-capacity stick that claims CLAIMED_MIB MiB, of which
# the first MIB are real; writes beyond vanish and reads there give zeros. Prints its path.
limbo_fake() {
    local device real
    device=$(ram_device "$1-real" "$2")
    real=$(sectors "$device")
    mapped_device "$1" "0 $real linear $device 0
$real $(($3 * MiB / 512 - real)) zero"
}

# make_volume FS DEVICE: formats DEVICE as fat32 or exfat.
make_volume() {
    case "$1" in
    fat32) mkfs.vfat -F 32 "$2" > /dev/null || fail "mkfs.vfat failed on $2" ;;
    exfat) mkfs.exfat "$2" > /dev/null || fail "mkfs.exfat failed on $2" ;;
    *) fail "no file system $1" ;;
    esac
}

# mount_volume FS DEVICE PATH [OPTIONS]: mounts it with the kernel's own driver, as a desktop does.
mount_volume() {
    local type=vfat
    [ "$1" = exfat ] && type=exfat
    mkdir -p "$3"
    mount -t "$type" ${4:+-o "$4"} "$2" "$3" || fail "cannot mount $2 ($type) on $3"
}

# place_file PATH KIB: puts a file of random content there, keeping a copy in RAM as PATH.orig
# under /run/scratch, so that it can be compared afterwards.
place_file() {
    local copy
    copy=/run/scratch/$(echo "$1" | tr / _).orig
    head -c "$(($2 * 1024))" /dev/urandom > "$copy" || fail "cannot make $copy"
    cp "$copy" "$1" || fail "cannot write $1"
}

# compare_placed PATH: 0 when PATH holds what place_file put there.
compare_placed() {
    cmp "/run/scratch/$(echo "$1" | tr / _).orig" "$1"
}

# run_cli MOUNT OUT: runs orvalin-cli on the volume at MOUNT; its standard output, standard error
# and exit status go to OUT/cli.out, OUT/cli.err and OUT/cli.status. Its output goes to RAM
# first: the share with the host is slow, and would slow a run that logs much.
run_cli() {
    mkdir -p "$2"
    "$CLI" "$1" > /run/scratch/cli.out 2> /run/scratch/cli.err
    echo $? > "$2/cli.status"
    keep_cli_output "$2"
}

# keep_cli_output OUT: moves orvalin-cli's output from RAM to OUT.
keep_cli_output() {
    mv /run/scratch/cli.out /run/scratch/cli.err "$1/" || fail "cannot keep orvalin-cli's output in $1"
}

# describe_test_files MOUNT OUT: the test files' names and sizes ("name size" lines) to
# OUT/files, and where each lies on the device to OUT/<name>.map.
describe_test_files() {
    local file name
    : > "$2/files"
    for file in "$1"/*.XXX; do
        [ -e "$file" ] || continue
        name=${file##*/}
        echo "$name $(stat -c %s "$file")" >> "$2/files"
        "$FILE_MAP" "$file" > "$2/$name.map" 2>&1
    done
}

# free_bytes MOUNT: the bytes free to a user, as the test sees them.
free_bytes() {
    stat -f -c '%a %S' "$1" | awk '{ print $1 * $2 }'
}

# check_volume FS DEVICE OUT: the file system checker's verdict on the unmounted volume, without
# repairs, to OUT/fsck.out and OUT/fsck.status.
check_volume() {
    local checker=fsck.vfat
    [ "$1" = exfat ] && checker=fsck.exfat
    "$checker" -n "$2" > "$3/fsck.out" 2>&1
    echo $? > "$3/fsck.status"
}

# test_stick OUT FS DEVICE: a stick's whole test: DEVICE formatted as FS, a file put on it,
# orvalin-cli run on it, what it left described, and after unmounting the checker's verdict and
# whether the file is still as it was (OUT/before.cmp and OUT/before.status).
test_stick() {
    local out=$1 fs=$2 device=$3 mount=/mnt/$1
    mkdir -p "$out"
    make_volume "$fs" "$device"
    mount_volume "$fs" "$device" "$mount"
    place_file "$mount/before.bin" 200
    run_cli "$mount" "$out"
    describe_test_files "$mount" "$out"
    free_bytes "$mount" > "$out/free"
    umount "$mount" || fail "cannot unmount $mount"
    check_volume "$fs" "$device" "$out"
    mount_volume "$fs" "$device" "$mount" ro
    compare_placed "$mount/before.bin" > "$out/before.cmp" 2>&1
    echo $? > "$out/before.status"
    umount "$mount" || fail "cannot unmount $mount"
}

# write_at DEVICE MIB FILE: writes FILE at MIB MiB into DEVICE, past the device's cache.
write_at() {
    dd if="$3" of="$1" bs=64K seek="$(($2 * 16))" oflag=direct conv=notrunc status=none ||
        fail "cannot write $3 to $1 at $2 MiB"
}

# read_at DEVICE MIB: prints the 64 KiB at MIB MiB of DEVICE, read past the device's cache.
read_at() {
    dd if="$1" bs=64K skip="$(($2 * 16))" count=1 iflag=direct status=none ||
        fail "cannot read $1 at $2 MiB"
}

# wait_for_size FILE_PATTERN BYTES SECONDS: waits until a file matching the pattern holds BYTES.
wait_for_size() {
    local deadline file
    deadline=$(($(date +%s) + $3))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        for file in $1; do
            [ -e "$file" ] && [ "$(stat -c %s "$file")" -ge "$2" ] && return 0
        done
        sleep 0.1
    done
    fail "no file $1 reached $2 bytes within $3 s"
}

# wait_for_end PID SECONDS: the exit status of a background job, killing it when it outruns
# SECONDS.
wait_for_end() {
    local deadline
    deadline=$(($(date +%s) + $2))
    while kill -0 "$1" 2> /dev/null && [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.1
    done
    kill -9 "$1" 2> /dev/null && echo "killed: still running after $2 s" >&2
    wait "$1"
}

# pulled_stick OUT FS WAY: orvalin-cli on a 64 MiB stick that goes away once the test file holds
# 16 MiB: WAY "failing" loads a table that fails every read and write over its whole device,
# "removed" removes its SCSI disk. Besides run_cli's files: OUT/lines.before (log lines when it
# went), OUT/milliseconds (from then to the end of orvalin-cli) and OUT/bytes (the stick's size).
pulled_stick() {
    local out=$1 fs=$2 mount=/mnt/$1 ram device pid went
    mkdir -p "$out"
    if [ "$3" = removed ]; then
        device=$(scsi_disk)
    else
        ram=$(ram_device "$out-ram" 64)
        device=$(mapped_device "$out" "0 $(sectors "$ram") linear $ram 0")
    fi
    echo $(($(sectors "$device") * 512)) > "$out/bytes"
    make_volume "$fs" "$device"
    mount_volume "$fs" "$device" "$mount"
    "$CLI" "$mount" > /run/scratch/cli.out 2> /run/scratch/cli.err &
    pid=$!
    wait_for_size "$mount/*.XXX" $((16 * MiB)) 120
    wc -l < /run/scratch/cli.out > "$out/lines.before"
    went=$(date +%s%N)
    if [ "$3" = removed ]; then
        remove_disk "$device"
    else
        replace_table "$out" "0 $(sectors "$ram") error"
    fi
    wait_for_end "$pid" 30
    echo $? > "$out/cli.status"
    echo "$((($(date +%s%N) - went) / 1000000))" > "$out/milliseconds"
    keep_cli_output "$out"
}

# scsi_disk: a new 64 MiB SCSI disk in RAM, which can be removed as the kernel removes a USB
# stick that is pulled out; prints its path.
scsi_disk() {
    local before tenths=0 disk
    before=$(ls /sys/block)
    echo 1 > /sys/bus/pseudo/drivers/scsi_debug/add_host || fail "cannot add a SCSI disk"
    while [ "$tenths" -lt 100 ]; do
        for disk in /sys/block/sd*; do
            case " $before " in *" ${disk##*/} "*) continue ;; esac
            [ -e "$disk" ] && [ -b "/dev/${disk##*/}" ] && echo "/dev/${disk##*/}" && return 0
        done
        sleep 0.1
        tenths=$((tenths + 1))
    done
    fail "no SCSI disk appeared"
}

# remove_disk DEVICE: the kernel removes the disk as when a USB stick is pulled out.
remove_disk() {
    echo 1 > "/sys/block/${1##*/}/device/delete" || fail "cannot remove $1"
}

# quick_stick OUT FS DEVICE [RUNS]: DEVICE formatted as FS and checked RUNS times (1 unless
# given) by orvalin-cli --quick; run N leaves OUT/N/cli.err, OUT/N/cli.status and
# OUT/N/report.json, and OUT/N/left the names of the files it left on the volume. Then the
# checker's verdict on the volume, as test_stick gives it.
quick_stick() {
    local out=$1 fs=$2 device=$3 runs=${4:-1} mount=/mnt/$1 run=1
    mkdir -p "$out"
    make_volume "$fs" "$device"
    mount_volume "$fs" "$device" "$mount"
    while [ "$run" -le "$runs" ]; do
        mkdir -p "$out/$run"
        "$CLI" --quick --report /run/scratch/report.json "$mount" > /dev/null 2> /run/scratch/cli.err
        echo $? > "$out/$run/cli.status"
        mv /run/scratch/cli.err /run/scratch/report.json "$out/$run/" 2> /dev/null
        ls -A "$mount" > "$out/$run/left"
        run=$((run + 1))
    done
    umount "$mount" || fail "cannot unmount $mount"
    check_volume "$fs" "$device" "$out"
}

# forget_fake NAME: removes the fake NAME that wraparound_fake or limbo_fake made, and the RAM
# its real part took, so that later cases have room.
forget_fake() {
    local loop
    dmsetup remove "$1" || fail "dmsetup cannot remove $1"
    loop=$(losetup -j "/run/scratch/$1-real.img" | cut -d: -f1)
    [ -z "$loop" ] || losetup -d "$loop" || fail "cannot detach $loop"
    rm -f "/run/scratch/$1-real.img"
}
