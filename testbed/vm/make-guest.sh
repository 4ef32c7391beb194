#!/usr/bin/env bash
# Makes the guest that the VM tests boot, in the folder $1: vmlinuz, a Debian kernel fetched with
# apt-get download and unpacked (never installed), and initramfs, busybox with the modules the
# tests need and guest-init.sh as /init. The kernel is fetched once and kept; the initramfs is
# made again when this script, the init, busybox or the modules are newer. Safe to run from
# several tests at once.
set -euo pipefail

mkdir -p "$1"
folder=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
init=$here/guest-init.sh
busybox=$(command -v busybox)

# In load order: each after the modules it depends on.
modules=(netfs 9pnet 9pnet_virtio 9p loop fat vfat exfat nls_cp437 nls_ascii nls_iso8859-1
         nls_utf8 dm-mod dm-flakey dm-delay dm-zero scsi_common scsi_mod sd_mod scsi_debug)
# Parameters: SCSI disks in RAM, none at first, each of 64 MiB when a test adds one.
declare -A parameters=([scsi_debug]="add_host=0 dev_size_mb=64")

# The newest kernel package of a Debian series, found through its meta package.
newest_kernel_package() {
    apt-cache depends "$1" 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }'
}

fetch_kernel() {
    local package work
    # 6.12 is what current desktops run, and its exFAT driver extends files without writing
    # zeros; Debian 12's default 6.1 is the fallback.
    package=$(newest_kernel_package linux-image-6.12-amd64)
    [ -n "$package" ] || package=$(newest_kernel_package linux-image-amd64)
    if [ -z "$package" ]; then
        echo "apt knows no Debian kernel package: run apt-get update" >&2
        return 1
    fi
    # What a fetch that was cut short left behind.
    rm -rf "$folder"/kernel.*
    work=$(mktemp -d "$folder/kernel.XXXXXX")
    # apt's download sandbox user must be able to write there.
    chmod 777 "$work"
    (cd "$work" && apt-get download -q "$package")
    dpkg-deb -x "$work"/*.deb "$work/root"
    mkdir -p "$work/modules"
    for module in "${modules[@]}"; do
        file=$(find "$work/root/lib/modules" -name "$module.ko*" | head -n 1)
        if [ -z "$file" ]; then
            echo "$package has no module $module" >&2
            return 1
        fi
        case "$file" in
        *.xz) "$busybox" xz -dc "$file" > "$work/modules/$module.ko" ;;
        *) cp "$file" "$work/modules/$module.ko" ;;
        esac
    done
    rm -rf "$folder/modules"
    mv "$work/modules" "$folder/modules"
    cp "$work"/root/boot/vmlinuz-* "$folder/vmlinuz.new"
    mv "$folder/vmlinuz.new" "$folder/vmlinuz"
    rm -rf "$work"
}

make_initramfs() {
    local work
    rm -rf "$folder"/initramfs.*
    work=$(mktemp -d "$folder/initramfs.XXXXXX")
    mkdir -p "$work/bin" "$work/dev" "$work/proc" "$work/sys" "$work/host" "$work/lib/modules"
    cp "$busybox" "$work/bin/busybox"
    cp "$init" "$work/init"
    chmod 755 "$work/init"
    for module in "${modules[@]}"; do
        echo "$module ${parameters[$module]:-}" >> "$work/lib/modules/order"
    done
    cp "$folder"/modules/*.ko "$work/lib/modules/"
    (cd "$work" && find . | "$busybox" cpio -o -H newc > "$folder/initramfs.new" 2>/dev/null)
    mv "$folder/initramfs.new" "$folder/initramfs"
    rm -rf "$work"
}

# Whether the kernel and every module are there.
kernel_fetched() {
    [ -s "$folder/vmlinuz" ] || return 1
    for module in "${modules[@]}"; do
        [ -s "$folder/modules/$module.ko" ] || return 1
    done
}

exec 9> "$folder/lock"
flock 9
kernel_fetched || fetch_kernel
if [ ! -s "$folder/initramfs" ] || [ "$init" -nt "$folder/initramfs" ] ||
   [ "$0" -nt "$folder/initramfs" ] || [ "$busybox" -nt "$folder/initramfs" ] ||
   [ "$folder/modules" -nt "$folder/initramfs" ]; then
    make_initramfs
fi
