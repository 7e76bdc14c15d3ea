#!/usr/bin/env bash
# Runs the README's `make test` as a newcomer on Debian 13 would: makes a
# minimal Debian 13 root with debootstrap (minbase, plus make and git) from
# this machine's own Debian mirror, clones the repository's committed HEAD
# into it, and runs `make test` there as root in a chroot. Everything it
# mounts is unmounted, and everything it started inside stopped, on any exit;
# the root is removed unless KEEP_ROOT=1 (then it is made on the disk).
# SUITE=bookworm makes a Debian 12 root instead. TARGET=run runs `make run`
# there instead of `make test`: it passes once the program, started offscreen,
# has stayed up for 5 s, and says what its installs downloaded.
# Needs root and the Debian mirror. Usage: check-debian13.sh [WORK_DIR]
# (default build/debian13 below the repository).
set -euo pipefail
exec </dev/null
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$repo/build/debian13}")
suite=${SUITE:-trixie}
target=${TARGET:-test}
case "$target" in test | run) ;; *)
    echo "TARGET must be test or run" >&2
    exit 2
    ;;
esac

say() { echo "check-debian13: $*"; }
fail() {
    say "$*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mount and chroot)"

source "$repo/scripts/debian-mirror.sh"
. /etc/os-release
host=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
mirror=$(host_uri "$host")
[ -n "$mirror" ] || fail "no Debian mirror for $host in this machine's apt sources"
security=$(host_uri "$host-security")
updates=$(host_uri "$host-updates")

if [ "$(dpkg-query -W -f='${Status}' debootstrap 2>/dev/null || true)" != "install ok installed" ]; then
    say "installing debootstrap"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends debootstrap
fi

sha=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    say "note: uncommitted changes are not checked, only HEAD $sha"
fi

root=$work/root
# The folder is removed at the end, so it must hold nothing else.
[ "$work" != / ] || fail "WORK_DIR must not be /"
if [ -d "$work" ]; then
    for f in "$work"/* "$work"/.[!.]*; do
        [ -e "$f" ] || continue
        case ${f##*/} in root | debootstrap.log | make-run.log) ;; *) fail "$work holds $f: give an empty or new WORK_DIR" ;; esac
    done
fi
# The long steps run in the background and are waited for, so that a signal
# is handled at once; child is the one running.
child=""
in_background() {
    "$@" &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=""
    return "$status"
}
# Mount points below the root, deepest first.
mounts() {
    awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
# Processes whose root is ours: what the tests or apt left running there.
inside() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
    done
    return 0
}
# clean_up [keep]: stops what runs inside, unmounts, and removes the root
# unless told to keep it.
clean_up() {
    [ -z "$child" ] || kill "$child" 2>/dev/null || true
    local pids
    pids=$(inside)
    if [ -n "$pids" ]; then
        kill $pids 2>/dev/null || true
        for _ in $(seq 50); do
            pids=$(inside)
            [ -z "$pids" ] && break
            sleep 0.2
        done
        [ -n "$pids" ] && kill -KILL $pids 2>/dev/null || true
    fi
    local m
    for m in $(mounts); do
        umount "$m" 2>/dev/null || umount -l "$m"
    done
    if [ -n "$(mounts)" ]; then
        say "still mounted below $root, so it is left in place: $(mounts | tr '\n' ' ')" >&2
        return 1
    fi
    if [ "${1:-}" != keep ]; then
        # --one-file-system: a mount that came back is never followed.
        rm -rf --one-file-system "$work"
    fi
}
on_exit() {
    local status=$?
    if [ "${KEEP_ROOT:-0}" = 1 ]; then
        clean_up keep || status=1
    else
        clean_up || status=1
    fi
    exit "$status"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A root left by an interrupted run goes first.
clean_up
mkdir -p "$root"
# In memory when there is room for it (about 6 GB with the build) and it
# is not to be kept: dpkg syncs every file it unpacks, which on this
# machine's disk doubles the time the root takes to make.
available=$(awk '$1 == "MemAvailable:" { print int($2 / 1048576) }' /proc/meminfo)
if [ "${KEEP_ROOT:-0}" != 1 ] && [ "$available" -ge 12 ]; then
    mount -t tmpfs -o mode=755,size=10g tmpfs "$root"
fi

start=$SECONDS
say "making a minimal Debian ($suite) root from $mirror"
in_background debootstrap --variant=minbase --include=make,git "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed (log above)"; }
{
    echo "Types: deb"
    echo "URIs: $mirror"
    echo "Suites: $suite${updates:+ $suite-updates}"
    echo "Components: main"
    echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    if [ -n "$security" ]; then
        echo
        echo "Types: deb"
        echo "URIs: $security"
        echo "Suites: $suite-security"
        echo "Components: main"
        echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    fi
} >"$root/etc/apt/sources.list.d/debian.sources"
rm -f "$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# No package starts a service in the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
say "root made in $((SECONDS - start)) s"

git clone -q --no-hardlinks "$repo" "$root/root/recjoin"
git -C "$root/root/recjoin" checkout -q --detach "$sha"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" QT_QPA_PLATFORM=offscreen \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/recjoin && make $target"
}
# The program make run started, once it is up: its process id, or nothing.
program() {
    local p
    for p in $(inside); do
        [[ "$(readlink "/proc/$p/exe" 2>/dev/null)" == */build/release/app/recjoin ]] && echo "$p"
    done
    return 0
}

start=$SECONDS
say "make $target in the Debian ($suite) root, at $sha"
status=0
if [ "$target" = test ]; then
    in_background in_root || status=$?
else
    in_root > >(tee "$work/make-run.log") 2>&1 &
    child=$!
    up=0
    while kill -0 "$child" 2>/dev/null; do
        if [ -n "$(program)" ]; then
            up=$((up + 1))
            [ "$up" -ge 5 ] && break
        fi
        sleep 1
    done
    if [ "$up" -ge 5 ]; then
        say "make run built and started the program in $((SECONDS - start)) s; it stayed up"
        kill $(program)
    else
        status=1
    fi
    wait "$child" || true
    child=""
    say "its installs downloaded: $(grep -hoE '^Fetched [0-9.]+ [kMG]?B' "$work/make-run.log" | tr '\n' ' ')"
    [ "$status" = 0 ] || fail "make run ended without the program up for 5 s"
fi
say "make $target in the Debian ($suite) root ended with $status after $((SECONDS - start)) s"
exit "$status"
