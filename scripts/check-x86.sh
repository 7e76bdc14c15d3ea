#!/usr/bin/env bash
# Runs the 32-bit Windows programs where they are meant to run: on a 32-bit
# x86 machine. Builds once, and keeps, a 32-bit Debian 12 disk image with
# Wine (packages unpacked from this machine's Debian mirror, no i386 code
# run here), boots it in an emulated 32-bit PC and runs there, under Wine:
# recjoin-cli.exe over the command-line table, the command line's own tests
# (cli_tests.exe), the window tests, and the 32-bit installer, silent, for the current user. Prints each part's result
# and the times; ends non-zero on any failure, its own included.
# Needs root (the image's files owned by root) and the Debian mirror.
# Usage: check-x86.sh X86_BUILD_DIR INSTALLER.exe [WORK_DIR]
#   X86_BUILD_DIR holds the x86 recjoin.exe, recjoin-cli.exe, cli_tests.exe
#   and window_tests.exe; WORK_DIR (default build/x86-vm) keeps the image.
set -euo pipefail
exec </dev/null
repo=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "check-x86: $*"; }
fail() {
    say "FAILED: $*" >&2
    exit 1
}
[ $# -ge 2 ] || fail "usage: check-x86.sh X86_BUILD_DIR INSTALLER.exe [WORK_DIR]"
x86=$(realpath "$1")
setup=$(realpath "$2")
work=$(realpath -m "${3:-$repo/build/x86-vm}")
suite=bookworm
# Wine and its 32-bit libraries, the kernel, a static busybox for the
# initramfs, and what the table's script uses.
packages=wine,wine32,linux-image-686,busybox-static,bash,dash,coreutils,diffutils,findutils,grep,sed,procps,mount,util-linux,libc-bin,fonts-wqy-microhei
# Changed with what the image holds or how it is made, so that an old
# image is made again.
image_version="$suite $packages 1"

[ "$(id -u)" -eq 0 ] || fail "needs root (the image's files are root's)"
for file in "$x86/cli/recjoin-cli.exe" "$x86/win32/recjoin.exe" "$x86/tests/cli/cli_tests.exe" \
    "$x86/tests/win32/window_tests.exe" "$setup"; do
    [ -f "$file" ] || fail "no $file: build the x86 programs first (make check-x86 does)"
done

source "$repo/scripts/debian-mirror.sh"
. /etc/os-release
mirror=$(host_uri "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}")
[ -n "$mirror" ] || fail "no Debian mirror for $VERSION_CODENAME in this machine's apt sources"

tools=()
command -v mmdebstrap >/dev/null || tools+=(mmdebstrap)
command -v qemu-system-i386 >/dev/null || tools+=(qemu-system-x86)
command -v cpio >/dev/null || tools+=(cpio)
command -v mkfs.ext4 >/dev/null || tools+=(e2fsprogs)
if [ ${#tools[@]} -gt 0 ]; then
    say "installing ${tools[*]}"
    export DEBIAN_FRONTEND=noninteractive
    { apt-get update -q && apt-get install -y -q --no-install-recommends "${tools[@]}"; } >&2 ||
        fail "could not install ${tools[*]}"
fi

mkdir -p "$work"
log=$work/console.log

# modules DIR NAME...: the modules NAME of the kernel whose modules are in
# DIR, each after what it depends on, as paths below DIR; built-in ones
# left out, and each named once.
modules() {
    local dir=$1 name file
    shift
    for name in "$@"; do
        file=$(find "$dir/kernel" -name "$name.ko" -o -name "${name//_/-}.ko" | head -n 1)
        [ -n "$file" ] || continue
        # shellcheck disable=SC2046
        modules "$dir" $(strings -a "$file" | sed -n 's/^depends=//p' | tr ',' ' ')
        echo "${file#"$dir/"}"
    done
}

# The initramfs's /init: loads the disk and ext4 modules, mounts the root
# disk and the work disk in it, and hands over to the work disk's script.
init_script() {
    cat <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t devtmpfs devtmpfs /dev
stop() {
    echo "x86-vm: $*"
    echo o >/proc/sysrq-trigger
    sleep 60
}
for module in $(cat /modules.list); do insmod "/$module" || stop "cannot load $module"; done
for i in $(seq 100); do [ -b /dev/vdb ] && break; sleep 0.1; done
mount -t ext4 /dev/vda /root || stop "cannot mount the root disk"
mount -t ext4 /dev/vdb /root/mnt/work || stop "cannot mount the work disk"
mount --move /dev /root/dev
umount /proc
exec switch_root /root /bin/bash /mnt/work/guest.sh
EOF
}

# make_image: the root unpacked, repaired where package set-up would have
# done it, made into root.img, with the kernel and initramfs beside it.
make_image() {
    local root=$work/root
    rm -rf --one-file-system "$root" "$work/image.stamp"
    say "making the i386 Debian 12 image from $mirror"
    mmdebstrap --variant=extract --arch=i386 --include="$packages" "$suite" "$root" "$mirror" \
        >"$work/mmdebstrap.log" 2>&1 || { tail -n 30 "$work/mmdebstrap.log"; fail "mmdebstrap failed (log above)"; }
    # What the packages' set-up scripts would have done.
    printf 'root:x:0:0:root:/root:/bin/bash\n' >"$root/etc/passwd"
    printf 'root:x:0:\n' >"$root/etc/group"
    ln -sf dash "$root/bin/sh"
    # Wine's own zlib1.dll is the mingw one marked as Wine's builtin; without
    # the mark nothing that uses user32 loads.
    local zlib=$root/usr/i686-w64-mingw32/lib/zlib1.dll
    {
        head -c 64 "$zlib"
        printf 'Wine builtin DLL\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
        tail -c +97 "$zlib"
    } >"$root/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
    ldconfig -r "$root"
    mkdir -p "$root/mnt/work" "$root/root"

    local kernel version initramfs=$work/initramfs
    kernel=$(ls "$root"/boot/vmlinuz-* | head -n 1)
    version=${kernel##*/vmlinuz-}
    rm -rf "$initramfs"
    mkdir -p "$initramfs"/{bin,dev,proc,root}
    cp "$root/bin/busybox" "$initramfs/bin/busybox"
    modules "$root/lib/modules/$version" virtio_pci virtio_blk crc32c_generic ext4 | awk '!seen[$0]++' \
        >"$initramfs/modules.list"
    grep -q ext4 "$initramfs/modules.list" || fail "no ext4 module in the image's kernel $version"
    (cd "$root/lib/modules/$version" && cp --parents $(cat "$initramfs/modules.list") "$initramfs")
    init_script >"$initramfs/init"
    chmod 755 "$initramfs/init"
    (cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.img"
    cp "$kernel" "$work/vmlinuz"
    rm -rf "$initramfs"

    # Room for Wine's prefix; the table's scratch files are on the work disk.
    rm -f "$work/root.img"
    truncate -s 6G "$work/root.img"
    mkfs.ext4 -q -F -L recjoin-x86 -d "$root" "$work/root.img" || fail "mkfs.ext4 failed"
    rm -rf --one-file-system "$root"
    echo "$image_version" >"$work/image.stamp"
}

start=$SECONDS
if [ "$(cat "$work/image.stamp" 2>/dev/null)" = "$image_version" ] && [ -f "$work/root.img" ]; then
    say "image: kept from an earlier run ($work/root.img)"
else
    make_image
    say "image: made in $((SECONDS - start)) s"
fi

# The work disk: the programs, the scripts run inside, and room for the
# table's scratch files (a 2 GB join among them).
stage=$work/stage
rm -rf "$stage" "$work/work.img"
mkdir -p "$stage/tests/cli" "$stage/tests/wine" "$stage/x86" "$stage/tmp"
cp "$repo/scripts/check-x86-guest.sh" "$stage/guest.sh"
cp "$repo/tests/cli/cli-table.sh" "$stage/tests/cli/"
cp "$repo/tests/wine/wine-env.sh" "$stage/tests/wine/"
cp "$x86/cli/recjoin-cli.exe" "$x86/win32/recjoin.exe" "$x86/tests/cli/cli_tests.exe" \
    "$x86/tests/win32/window_tests.exe" "$stage/x86/"
cp "$setup" "$stage/x86/setup.exe"
chmod 1777 "$stage/tmp"
truncate -s 4G "$work/work.img"
mkfs.ext4 -q -F -d "$stage" "$work/work.img" || fail "mkfs.ext4 failed for the work disk"
rm -rf "$stage"

# TCG on all cores; smap off, as with it the guest kernel oopses on an iret
# in Wine.
say "booting the emulated 32-bit PC"
qemu=(nice qemu-system-i386 -accel tcg,thread=multi -smp 2 -cpu max,smap=off -m 2048 -nographic -no-reboot
    -kernel "$work/vmlinuz" -initrd "$work/initrd.img" -append "console=ttyS0 quiet panic=-1"
    -drive "file=$work/root.img,if=virtio,format=raw" -drive "file=$work/work.img,if=virtio,format=raw")
start=$SECONDS
# Two hours at most (a loaded machine emulates slowly); an image that does
# not boot is stopped after 5 minutes.
# timeout passes the stop on to the emulator.
timeout --kill-after=10 7200 "${qemu[@]}" </dev/null >"$log" 2>&1 &
vm=$!
trap 'kill "$vm" 2>/dev/null || true' EXIT
tail -n +1 -f --pid="$vm" "$log" | sed -u 's/\r$//' &
# (The line may follow the firmware's terminal codes.)
booted() { grep -q 'check-x86: booted' "$log"; }
for _ in $(seq 300); do
    booted && break
    kill -0 "$vm" 2>/dev/null || break
    sleep 1
done
if ! booted; then
    kill "$vm" 2>/dev/null || true
    wait "$vm" || true
    fail "the image did not boot (console in $log)"
fi
# The guest powers itself off once it has said its status; should it not,
# it is stopped a minute later.
said() { tr -d '\r' <"$log" | sed -n 's/^check-x86: guest status \([0-9]*\)$/\1/p' | tail -n 1; }
waited=0
while kill -0 "$vm" 2>/dev/null && [ "$waited" -lt 60 ]; do
    [ -z "$(said)" ] || waited=$((waited + 1))
    sleep 1
done
kill "$vm" 2>/dev/null || true
wait "$vm" || true
status=$(said)
[ -n "$status" ] || fail "the guest stopped before it said its result (console in $log)"
say "the emulated PC ran for $((SECONDS - start)) s"
if [ "$status" != 0 ]; then
    bash "$repo/scripts/failed-tests.sh" "$log"
    fail "a part failed inside the emulated PC (console in $log)"
fi
say "all parts passed"
