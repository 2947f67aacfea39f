#!/bin/sh
# Runs a command with a /dev/shm and System V IPC of its own, so that the JACK server a test
# starts and that server's clients meet no other JACK server on the machine. Debian's jackd2 keeps
# every server of a user in one registry there, and while two servers' clients come and go at the
# same time some of them fail to reach their own server ("Cannot open ... client"): another run of
# the suite beside this one, or a musician's own server, would make the test fail.
#
#   own-jack.sh COMMAND [ARGUMENT...]
#
# A user namespace of its own maps the caller to root inside, which the tmpfs mount needs; the
# files the command writes belong to the caller outside. Where the kernel allows no such namespace
# the command runs as it is, and says so.
if unshare --user --map-root-user --mount --ipc true 2>/dev/null; then
    exec unshare --user --map-root-user --mount --ipc \
        sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' own-jack.sh "$@"
fi
echo "own-jack.sh: no namespace of its own here: other JACK servers may disturb this one" >&2
exec "$@"
