#!/usr/bin/env bash
# Two computers on one data folder, made on this machine: an sshd of our own on
# 127.0.0.1 exports a folder, sshfs mounts it twice, and two desks (each its own
# program with its own home) race 200 rounds for the same copies, desk 0
# through one mount, desk 1 through the other. Then the figures, which must all
# be zero: copies lent by both desks, loans a desk confirmed that are not in the
# file, log rows that do not fit the loans, and PRAGMA integrity_check "ok".
#
#   bash scripts/check-shared-folder.sh            the race (200 rounds)
#   bash scripts/check-shared-folder.sh --bench    200 timed loans on the share
#                                                  while the other desk scans,
#                                                  and the same on a local file
#
# Needs /dev/fuse, sshd, sshfs and a built tree (KOLVU_BUILD_DIR, else build/).
# The mounts and the sshd go however the script ends.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLVU_BUILD_DIR:-$here/build}"
desk="$build/tests/share/kolvu_share_desk"
rounds="${KOLVU_SHARE_ROUNDS:-200}"
mode="${1:-race}"

for tool in /usr/sbin/sshd sshfs ssh-keygen fusermount; do
    if ! command -v "$tool" > /dev/null; then
        echo "check-shared-folder: $tool is missing (packages openssh-server, sshfs)" >&2
        exit 2
    fi
done
if [ ! -e /dev/fuse ]; then
    echo "check-shared-folder: no /dev/fuse on this machine" >&2
    exit 2
fi
if [ ! -x "$desk" ]; then
    echo "check-shared-folder: $desk is not built" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kolvu-share-XXXXXX")"
sshd_pid=""
cleanup() {
    set +e
    for mount in "$work/mA" "$work/mB"; do
        if mountpoint -q "$mount" 2> /dev/null; then
            fusermount -u -z "$mount"
        fi
    done
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" 2> /dev/null
        wait "$sshd_pid" 2> /dev/null
    fi
    [ -n "${KOLVU_SHARE_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/keys" "$work/export" "$work/mA" "$work/mB" "$work/sync"
chmod 700 "$work/keys"
ssh-keygen -q -t ed25519 -N '' -f "$work/keys/host"
ssh-keygen -q -t ed25519 -N '' -f "$work/keys/client"
cp "$work/keys/client.pub" "$work/keys/authorized_keys"
chmod 600 "$work/keys/authorized_keys"
user="$(id -un)"
# A free port on the loopback address.
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat > "$work/keys/sshd_config" << EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/keys/host
AuthorizedKeysFile $work/keys/authorized_keys
PidFile $work/keys/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $user
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
if [ "$(id -u)" = 0 ]; then
    mkdir -p /run/sshd
fi
/usr/sbin/sshd -D -e -f "$work/keys/sshd_config" 2> "$work/sshd.log" &
sshd_pid=$!

mount_share() {
    for _ in $(seq 1 50); do
        # Without sshfs's own cache of names (20 s): else a lock directory that
        # the other mount removed still looks there, and a desk waits for nothing.
        if sshfs -p "$port" -o "dir_cache=no,IdentityFile=$work/keys/client,StrictHostKeyChecking=no" \
            -o "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR" \
            "$user@127.0.0.1:$work/export" "$1" 2> "$work/sshfs.log"; then
            return 0
        fi
        sleep 0.1
    done
    cat "$work/sshfs.log" "$work/sshd.log" >&2
    echo "check-shared-folder: sshfs could not mount the folder" >&2
    exit 1
}
mount_share "$work/mA"
mount_share "$work/mB"
echo "check-shared-folder: $work/export mounted twice through sshfs (port $port): $(stat -f -c %T "$work/mA")"

# A desk: its own home, its own settings and engine configuration.
run_desk() {
    local number="$1"
    shift
    local home="$work/home-$number"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        KOLVU_ENGINE_CONFIG="$home/kolvu-engine.ini" KOLVU_ENGINE_CONFIG_SYSTEM="$work/kolvu-engine-system.ini" \
        QT_QPA_PLATFORM=offscreen "$desk" "$@"
}
: > "$work/kolvu-engine-system.ini"

if [ "$mode" = "--bench" ]; then
    for where in share local; do
        rm -rf "$work/export/DATEN" "$work/local"
        if [ "$where" = share ]; then
            data_a="$work/mA/DATEN"
            data_b="$work/mB/DATEN"
            run_desk 0 setup --data "$work/export/DATEN" --copies 1300
        else
            data_a="$work/local/DATEN"
            data_b="$work/local/DATEN"
            run_desk 0 setup --data "$data_a" --copies 1300
        fi
        rm -f "$work/stop"
        run_desk 1 bench --data "$data_b" --desk 1 --stop "$work/stop" &
        other=$!
        run_desk 0 bench --data "$data_a" --desk 0 --loans 200 --stop "$work/stop" --out "$work/bench-$where.txt"
        wait "$other"
        echo "$where: $(tail -n 1 "$work/bench-$where.txt")"
        grep '^loan' "$work/bench-$where.txt" | awk -v w="$where" '{l+=$7; r+=$9; wr+=$11; s+=$13; n++}
            END {printf "%s: per loan %.1f locks, %.1f reads, %.1f writes, %.1f syncs\n", w, l/n, r/n, wr/n, s/n}'
    done
    exit 0
fi

# The database is made on the server's own disk; the desks then change the
# folder over to the dot lock when they first open it through the share.
run_desk 0 setup --data "$work/export/DATEN" --copies 40
started=$(date +%s)
run_desk 0 race --data "$work/mA/DATEN" --desk 0 --rounds "$rounds" --sync "$work/sync" --out "$work/desk-0.txt" &
first=$!
run_desk 1 race --data "$work/mB/DATEN" --desk 1 --rounds "$rounds" --sync "$work/sync" --out "$work/desk-1.txt" &
second=$!
failed=0
wait "$first" || failed=1
wait "$second" || failed=1
echo "check-shared-folder: $rounds rounds in $(($(date +%s) - started)) s, locking protocol" \
    "\"$(cat "$work/export/DATEN/kolvu.sqlite.sperrverfahren")\""
if ! run_desk 0 check --data "$work/export/DATEN" --out "$work/desk-0.txt" --out "$work/desk-1.txt"; then
    failed=1
fi
if [ "$failed" != 0 ]; then
    grep -h '^box' "$work/desk-0.txt" "$work/desk-1.txt" | grep -v 'bereits verliehen' | head -n 20 >&2 || true
    echo "check-shared-folder: FAILED" >&2
    exit 1
fi
echo "check-shared-folder: passed"
