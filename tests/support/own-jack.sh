#!/bin/sh
# Runs a command with a /dev/shm and System V IPC of its own, so that the JACK server a test
# starts and that server's clients meet no other JACK server on the machine. Debian's jackd2 keeps
# every server of a user in one registry there, and while two servers' clients come and go at the
# same time some of them fail to reach their own server ("Cannot open ... client"): another run of
# the suite beside this one, or a musician's own server, would make the test fail.
#
#   own-jack.sh COMMAND [ARGUMENT...]
#
# Root mounts the private /dev/shm in a mount namespace of its own and keeps its privileges (the
# server's real-time scheduling among them); any other user gets a user namespace that maps it to
# root inside, which the mount needs, and the files the command writes are that user's outside.
# Where the kernel allows neither, the command runs as it is, and says so.
if [ "$(id -u)" -eq 0 ]; then
    namespaces="--mount --ipc --propagation private"
else
    namespaces="--user --map-root-user --mount --ipc"
fi
# shellcheck disable=SC2086  # the options, word by word
if unshare $namespaces true 2>/dev/null; then
    exec unshare $namespaces \
        sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' own-jack.sh "$@"
fi
echo "own-jack.sh: no namespace of its own here: other JACK servers may disturb this one" >&2
exec "$@"
