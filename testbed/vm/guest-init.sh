#!/bin/busybox sh
# /init of the VM tests' guest. Mounts the host's / read-only and runs the command it finds in
# the exchange share there, in a tree of its own: the host's programs and libraries (its /tmp
# too, read-only, where a checkout may live), with /mnt, /media and /run in the guest's RAM and
# scratch space in /run/scratch. The command's output and exit status go to the
# exchange share. The guest powers off on every path; if this script died, the kernel would
# panic, and the machine is started so that a panic ends it too.
# busybox's sh is ash, which shellcheck checks as dash.
# shellcheck shell=dash
/bin/busybox --install -s /bin
export PATH=/bin

say() {
    echo "orvalin-guest: $*"
}

end() {
    say "$*"
    sync
    poweroff -f
}

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
while read -r module parameters; do
    # The module's parameters go to insmod as words of their own.
    # shellcheck disable=SC2086
    insmod "/lib/modules/$module.ko" $parameters || say "cannot load $module"
done < /lib/modules/order

options=trans=virtio,version=9p2000.L,msize=512000
mount -t 9p -o "$options,ro" hostroot /host || end "cannot mount the host's /"
mount -t devtmpfs dev /host/dev || end "cannot mount /dev"
mount -t proc proc /host/proc || end "cannot mount /proc"
mount -t sysfs sys /host/sys || end "cannot mount /sys"
for folder in mnt media run; do
    mount -t tmpfs "$folder" "/host/$folder" || end "cannot mount /$folder"
done
mkdir /host/run/exchange /host/run/scratch
mount -t 9p -o "$options" exchange /host/run/exchange || end "cannot mount the exchange share"

say "running the command"
chroot /host /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TMPDIR=/run/scratch DM_DISABLE_UDEV=1 /bin/sh -c 'cd /run/exchange && exec /bin/sh ./command' \
    > /host/run/exchange/output 2>&1
echo $? > /host/run/exchange/status
end "the command ended"
