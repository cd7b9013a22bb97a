#!/usr/bin/env bash
# Two computers on one data folder, made on this machine: an sshd of our own on
# 127.0.0.1 exports a folder, sshfs mounts it twice, and two desks (each its own
# program with its own home) work through the two mounts, desk 0 through one,
# desk 1 through the other:
#   - the race: 200 rounds in which both desks try to lend the same copy;
#   - a frozen holder: desk 0 (with a host name of its own) is stopped while
#     it holds the lock, longer than the stale time; desk 1 releases the lock
#     and lends on; desk 0 is continued;
#   - a hung share: the same with the sshfs process of desk 0's mount stopped;
#   - both again with the holder file rewritten meanwhile to name a dead
#     process of desk 1's computer (desk 1 then releases the lock at once);
#   - a lost record: while desk 1 lends through the share, the folder's record
#     of its locking protocol is deleted and the server's own desk starts on
#     the local path.
# After each, the figures, which must all be zero: copies lent by both desks,
# loans a desk confirmed that are not in the file, log rows that do not fit
# the loans, and PRAGMA integrity_check "ok".
#
#   bash scripts/check-shared-folder.sh            all rounds
#   bash scripts/check-shared-folder.sh --hang N   the hung share, N times
#   bash scripts/check-shared-folder.sh --bench    timed loans on the share and
#                                                  on a local file, with the
#                                                  other desk lending and alone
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
declare -A sshfs_pid=()
desk_pids=()
cleanup() {
    set +e
    for pid in "${desk_pids[@]}" "${sshfs_pid[@]}"; do
        kill -CONT "$pid" 2> /dev/null
    done
    for pid in "${desk_pids[@]}"; do
        kill "$pid" 2> /dev/null
    done
    for mount in "$work/mA" "$work/mB"; do
        if mountpoint -q "$mount" 2> /dev/null; then
            fusermount -u -z "$mount"
        fi
    done
    for pid in "${sshfs_pid[@]}"; do
        kill "$pid" 2> /dev/null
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

# sshfs in the foreground of a process of its own, so that the hung-share
# round can stop exactly this mount's process.
mount_share() {
    local name="$1"
    for _ in $(seq 1 50); do
        # Without sshfs's own cache of names (20 s): else a lock directory that
        # the other mount removed still looks there, and a desk waits for nothing.
        sshfs -f -p "$port" -o "dir_cache=no,IdentityFile=$work/keys/client,StrictHostKeyChecking=no" \
            -o "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR" \
            "$user@127.0.0.1:$work/export" "$work/$name" 2> "$work/sshfs-$name.log" &
        sshfs_pid[$name]=$!
        for _ in $(seq 1 100); do
            if mountpoint -q "$work/$name"; then
                return 0
            fi
            if ! kill -0 "${sshfs_pid[$name]}" 2> /dev/null; then
                break
            fi
            sleep 0.05
        done
        kill "${sshfs_pid[$name]}" 2> /dev/null || true
        wait "${sshfs_pid[$name]}" 2> /dev/null || true
        sleep 0.1
    done
    cat "$work/sshfs-$name.log" "$work/sshd.log" >&2
    echo "check-shared-folder: sshfs could not mount the folder" >&2
    exit 1
}
mount_share mA
mount_share mB
echo "check-shared-folder: $work/export mounted twice through sshfs (port $port): $(stat -f -c %T "$work/mA")"

# A desk: its own home, its own settings and engine configuration. Run in
# the background, the desk's process is the one whose pid $! gives.
run_desk() {
    local number="$1"
    shift
    local home="$work/home-$number"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        KOLVU_ENGINE_CONFIG="$home/kolvu-engine.ini" KOLVU_ENGINE_CONFIG_SYSTEM="$work/kolvu-engine-system.ini" \
        QT_QPA_PLATFORM=offscreen exec "$desk" "$@"
}
# Desk 0 as another computer: a host name of its own where unshare may set one.
own_host=""
if unshare -u sh -c 'hostname deskA' 2> /dev/null; then
    own_host=deskA
fi
run_desk_a() {
    if [ -n "$own_host" ]; then
        local number="$1"
        shift
        local home="$work/home-$number"
        mkdir -p "$home"
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            KOLVU_ENGINE_CONFIG="$home/kolvu-engine.ini" \
            KOLVU_ENGINE_CONFIG_SYSTEM="$work/kolvu-engine-system.ini" QT_QPA_PLATFORM=offscreen \
            exec unshare -u sh -c 'hostname "$0" && exec "$@"' "$own_host" "$desk" "$@"
    fi
    run_desk "$@"
}
: > "$work/kolvu-engine-system.ini"

if [ "$mode" = "--bench" ]; then
    # One desk's 200 timed loans on the share and on a local file, once with
    # the other desk lending beside it and once alone.
    for company in two alone; do
        for where in share local; do
            rm -rf "$work/export/DATEN" "$work/local"
            if [ "$where" = share ]; then
                data_a="$work/mA/DATEN"
                data_b="$work/mB/DATEN"
                (run_desk 0 setup --data "$work/export/DATEN" --copies 1300)
            else
                data_a="$work/local/DATEN"
                data_b="$work/local/DATEN"
                (run_desk 0 setup --data "$data_a" --copies 1300)
            fi
            rm -f "$work/stop"
            other=""
            if [ "$company" = two ]; then
                run_desk 1 bench --data "$data_b" --desk 1 --stop "$work/stop" &
                other=$!
            fi
            out="$work/bench-$where-$company.txt"
            (run_desk 0 bench --data "$data_a" --desk 0 --loans 200 --stop "$work/stop" --out "$out")
            if [ -n "$other" ]; then
                wait "$other"
            fi
            echo "$where, $company: $(tail -n 1 "$out")"
            grep '^loan' "$out" | awk -v w="$where, $company" '{l+=$7; r+=$9; wr+=$11; s+=$13; p+=$15; n++}
                END {printf "%s: per loan %.1f locks, %.1f reads, %.1f writes, %.1f syncs, %.2f proofs\n",
                     w, l/n, r/n, wr/n, s/n, p/n}'
        done
    done
    verdict() { # name value goal
        awk -v n="$1" -v v="$2" -v g="$3" 'BEGIN {printf "%s: %.2f (goal at most %s) %s\n", n, v, g,
            (v <= g ? "met" : "MISSED")}'
    }
    field() { # file word: the number after the word in the last line
        tail -n 1 "$1" | awk -v w="$2" '{for (i = 1; i < NF; i++) if ($i == w) print $(i + 1)}'
    }
    for company in two alone; do
        share="$(field "$work/bench-share-$company.txt" median)"
        local_ms="$(field "$work/bench-local-$company.txt" median)"
        goal=5
        [ "$company" = alone ] && goal=3
        echo "$company: median on the share $share ms, on a local file $local_ms ms"
        verdict "$company: share/local" "$(awk -v a="$share" -v b="$local_ms" 'BEGIN {print a / b}')" "$goal"
        verdict "$company: slowest loan on the share (ms)" "$(field "$work/bench-share-$company.txt" slowest)" 300
        verdict "$company: proofs of ownership per loan" \
            "$(grep '^loan' "$work/bench-share-$company.txt" | awk '{p+=$15; n++} END {print p/n}')" 1
    done
    exit 0
fi

failed=0
fresh_data() {
    rm -rf "$work/export/DATEN" "$work/sync"
    mkdir -p "$work/sync"
    (run_desk 0 setup --data "$work/export/DATEN" --copies "$1")
}
# The figures of a round; a round whose figures are not all zero fails the run.
# A round whose desk's share hung may lose what that share still held when it
# hung: writes already handed to sshfs arrive after the other desk cleared the
# lock, and nothing on a plain file share takes them back. Such a round names
# what was lost; it fails only on a damaged file or a copy lent twice.
late_writes_only() { # figures
    grep -q '^lent by both desks: 0$' "$1" && grep -q '^integrity_check: ok$' "$1" &&
        grep -q '^log rows that do not fit the loans: 0$' "$1"
}
known_limit=0
check_round() {
    local name="$1" hung=0
    shift
    if [ "$name" = "--hung" ]; then
        hung=1
        name="$1"
        shift
    fi
    local outs=()
    for out in "$@"; do
        touch "$out" # a desk that did not start confirmed nothing
        outs+=(--out "$out")
    done
    if (run_desk 0 check --data "$work/export/DATEN" "${outs[@]}") > "$work/$name-figures.txt"; then
        sed "s/^/  /" "$work/$name-figures.txt"
        echo "check-shared-folder: $name: passed"
    elif [ "$hung" = 1 ] && late_writes_only "$work/$name-figures.txt"; then
        sed "s/^/  /" "$work/$name-figures.txt"
        echo "check-shared-folder: $name: KNOWN LIMIT: writes the hung share still held arrived after" \
            "the other desk had cleared the lock (see the figures above)"
        known_limit=$((known_limit + 1))
    else
        sed "s/^/  /" "$work/$name-figures.txt"
        grep -h '^box' "$@" | grep -v 'bereits verliehen' | cut -c1-300 | sort | uniq -c | sort -rn | head -n 8 >&2 || true
        echo "check-shared-folder: $name: FAILED" >&2
        failed=1
    fi
}
confirmed() {
    if [ -f "$1" ]; then
        grep -c '^lent' "$1" || true
    else
        echo 0
    fi
}
wait_for_loans() { # file count
    for _ in $(seq 1 600); do
        if [ "$(confirmed "$1")" -ge "$2" ]; then
            return 0
        fi
        sleep 0.1
    done
    echo "check-shared-folder: no loans in $1" >&2
    return 1
}
holder_file="$work/export/DATEN/kolvu.sqlite.lock/inhaber"

# The stale time of these rounds: a beat of 2 s, stale after 7 s.
beat=2000

# A holder that stops answering while it holds the lock: how=desk stops the
# desk's process, how=share the sshfs process of its mount; forged=1 rewrites
# the holder file meanwhile to name a dead process of desk 1's computer.
freeze_round() {
    local how="$1" forged="$2" name="$3"
    fresh_data 300
    local stop="$work/stop-$name"
    rm -f "$stop" "$stop-now"
    run_desk_a 0 lend --data "$work/mA/DATEN" --desk 0 --stop "$stop" --out "$work/$name-0.txt" \
        --beat-ms "$beat" &
    local a=$!
    run_desk 1 lend --data "$work/mB/DATEN" --desk 1 --stop "$stop" --out "$work/$name-1.txt" \
        --beat-ms "$beat" --clear &
    local b=$!
    desk_pids=("$a" "$b")
    wait_for_loans "$work/$name-0.txt" 3 && wait_for_loans "$work/$name-1.txt" 3
    local frozen="$a"
    [ "$how" = share ] && frozen="${sshfs_pid[mA]}"
    # Stopped while desk 0 holds the lock: caught by its name in the holder file.
    local caught=0
    for _ in $(seq 1 2000); do
        if grep -qs "^pid=$a\$" "$holder_file"; then
            kill -STOP "$frozen"
            if grep -qs "^pid=$a\$" "$holder_file"; then
                caught=1
                break
            fi
            kill -CONT "$frozen"
        fi
        sleep 0.002
    done
    if [ "$caught" = 0 ]; then
        echo "check-shared-folder: $name: desk 0 never held the lock" >&2
        failed=1
    fi
    local lent_before
    lent_before="$(confirmed "$work/$name-1.txt")"
    if [ "$forged" = 1 ]; then
        local dead
        dead="$(sh -c 'echo $$')"
        printf 'host=%s\npid=%s\nboot=%s\nstart=\nsince=%s\nbeat=000000000001\n' "$(hostname)" "$dead" \
            "$(cat /proc/sys/kernel/random/boot_id)" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" > "$holder_file.neu"
        mv "$holder_file.neu" "$holder_file"
    fi
    # Longer than desk 1's wait before it asks and the stale time, and then some loans.
    sleep 18
    local lent_while
    lent_while=$(($(confirmed "$work/$name-1.txt") - lent_before))
    if ! kill -CONT "$frozen" 2> /dev/null; then
        cat "$work/sshfs-mA.log" >&2
        echo "check-shared-folder: $name: the stopped process is gone" >&2
        failed=1
    fi
    sleep 4
    touch "$stop" "$stop-now"
    wait "$a" || failed=1
    wait "$b" || failed=1
    desk_pids=()
    echo "check-shared-folder: $name: desk 1 lent $lent_while times while desk 0 did not answer;" \
        "desk 0: $(grep -c 'Sperre dieses Arbeitsplatzes wurde aufgehoben' "$work/$name-0.txt" || true)" \
        "loan(s) told lost"
    if [ "$lent_while" = 0 ]; then
        echo "check-shared-folder: $name: desk 1 did not get the lock" >&2
        failed=1
    fi
    local kind=()
    [ "$how" = share ] && kind=(--hung)
    check_round "${kind[@]}" "$name" "$work/$name-0.txt" "$work/$name-1.txt"
}

if [ "$mode" = "--hang" ]; then
    times="${2:-20}"
    for i in $(seq 1 "$times"); do
        freeze_round share 0 "hang-$i"
    done
    echo "check-shared-folder: $known_limit of $times hang round(s) lost writes the hung share still held"
    [ "$failed" = 0 ] || exit 1
    exit 0
fi

# The database is made on the server's own disk; the desks then change the
# folder over to the dot lock when they first open it through the share.
fresh_data 40
started=$(date +%s)
run_desk 0 race --data "$work/mA/DATEN" --desk 0 --rounds "$rounds" --sync "$work/sync" --out "$work/desk-0.txt" &
first=$!
run_desk 1 race --data "$work/mB/DATEN" --desk 1 --rounds "$rounds" --sync "$work/sync" --out "$work/desk-1.txt" &
second=$!
wait "$first" || failed=1
wait "$second" || failed=1
echo "check-shared-folder: $rounds rounds in $(($(date +%s) - started)) s, locking protocol" \
    "\"$(cat "$work/export/DATEN/kolvu.sqlite.sperrverfahren")\""
check_round race "$work/desk-0.txt" "$work/desk-1.txt"

freeze_round desk 0 frozen-holder
freeze_round share 0 hung-share
freeze_round desk 1 frozen-holder-forged
freeze_round share 1 hung-share-forged

# The record of the protocol goes while desk 1 works through the share; the
# server's own desk then starts on the local path.
fresh_data 300
stop="$work/stop-record"
rm -f "$stop" "$stop-now"
run_desk 1 lend --data "$work/mB/DATEN" --desk 1 --stop "$stop" --out "$work/record-1.txt" &
remote=$!
desk_pids=("$remote")
wait_for_loans "$work/record-1.txt" 3 || failed=1
rm -f "$work/export/DATEN/kolvu.sqlite.sperrverfahren"
run_desk 2 lend --data "$work/export/DATEN" --desk 2 --stop "$stop" --out "$work/record-2.txt" &
server=$!
desk_pids=("$remote" "$server")
sleep 8
touch "$stop" "$stop-now"
wait "$remote" || failed=1
wait "$server" || true # refusing to start beside the remote desk is right too
desk_pids=()
echo "check-shared-folder: lost record: the server's desk confirmed $(confirmed "$work/record-2.txt") loan(s)," \
    "locking protocol \"$(cat "$work/export/DATEN/kolvu.sqlite.sperrverfahren" 2> /dev/null)\""
check_round lost-record "$work/record-1.txt" "$work/record-2.txt"

echo "check-shared-folder: all rounds in $(($(date +%s) - started)) s;" \
    "$known_limit hung-share round(s) lost writes the hung share still held"
if [ "$failed" != 0 ]; then
    echo "check-shared-folder: FAILED" >&2
    exit 1
fi
echo "check-shared-folder: passed"
