#!/usr/bin/env bash
# The README's first steps on a new Debian 12 machine. Makes a minimal Debian root with mmdebstrap
# (essential packages and apt, nothing more) from this machine's own apt sources, copies HEAD of
# this checkout into a new user's home with git archive, and in the root (chroot, with /proc, /sys
# and /dev bound): runs scripts/demo.sh as root; installs the build for that user with
# `cmake --install build`, renders the dry loop with the installed brakvane-render through the
# installed plug-in, which it finds by itself, and through the installed VST 3 bundle, and runs
# the installed tools; installs the build into a prefix too; runs the demo again as that user in a fresh copy of the tree, into a new
# folder, and compares both demos byte for byte; and asks the root's apt to install every package
# list of lib/packages.sh (--simulate), so that a package renamed in Debian is caught.
#
# As root, with mmdebstrap installed (scripts/install-deps.sh). Nothing is installed on this
# machine: the root and its mounts are removed on any exit. The mounts are made in a mount
# namespace of the script's own, so that none outlives it or reaches this machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
need_root "scripts/test-new-machine.sh"
if [ -z "${BRAKVANE_NEW_MACHINE_NAMESPACE:-}" ]; then
  exec env BRAKVANE_NEW_MACHINE_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi
command -v mmdebstrap >/dev/null || { echo "mmdebstrap not found: run scripts/install-deps.sh" >&2; exit 1; }

user=user  # the new user, uid 1000 in the root
home=/home/$user
tree=$home/brakvane  # HEAD of this checkout, the user's own
git=(git -c safe.directory="$PWD")  # root may run this in anyone's checkout

if [ -n "$("${git[@]}" status --porcelain)" ]; then
  echo "the working tree has changes that are not committed: testing HEAD without them"
fi
echo "HEAD: $("${git[@]}" log -1 --format='%h %s')"

# This machine's apt sources as apt reads them, one-line and deb822 files alike.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  case $file in
    *.sources) grep -qiE '^Types:' "$file" ;;
    *) grep -qE '^[[:space:]]*deb(-src)?[[:space:]]' "$file" ;;
  esac && sources+=("$file")
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "no apt sources in /etc/apt/sources.list or /etc/apt/sources.list.d/" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brakvane-new-machine.XXXXXX")
chmod 755 "$work"  # apt's downloads in the root run as its user _apt
root=$work/root
step_pid=

# Stops a process and everything it started, children first.
kill_tree() {  # pid
  local child
  kill -STOP "$1" 2>/dev/null || return 0
  for child in $(ps -o pid= --ppid "$1"); do
    kill_tree "$child"
  done
  kill -KILL "$1" 2>/dev/null
}

# Everything mounted under the root, deepest first.
mounts_under_root() {
  awk -v root="$root/" 'substr($5, 1, length(root)) == root { print $5 }' /proc/self/mountinfo |
    sort -r
}

# Ends what still runs in the root, unmounts what is mounted in it (lazily if it stays busy) and
# removes the work folder: only that folder, only when nothing is mounted in it any more.
cleanup() {
  local status=$? pid mount
  trap - EXIT INT TERM
  set +e
  if [ -n "$step_pid" ]; then
    kill_tree "$step_pid"
    wait "$step_pid" 2>/dev/null
  fi
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
  done
  for mount in $(mounts_under_root); do
    umount "$mount" 2>/dev/null || umount -l "$mount"
  done
  case $work in
    "${TMPDIR:-/tmp}"/brakvane-new-machine.??????)
      if [ -n "$(mounts_under_root)" ]; then
        echo "still mounted in $root, not removed: $(mounts_under_root | tr '\n' ' ')" >&2
        status=1
      else
        rm -rf --one-file-system -- "$work"
      fi
      ;;
    *) echo "not removing $work: not this script's work folder" >&2; status=1 ;;
  esac
  exit "$status"
}
trap cleanup EXIT
trap 'echo "interrupted: removing the root"; exit 130' INT
trap 'echo "terminated: removing the root"; exit 143' TERM

# Runs a step with its output in a log, shown in part when the step fails; in the background, so
# that a signal reaches the trap at once.
steps=0
step() {  # description, then the command
  local name=$1 log start status=0
  shift
  steps=$((steps + 1))
  log=$work/step-$steps.log
  start=$SECONDS
  "$@" </dev/null >"$log" 2>&1 &
  step_pid=$!
  wait "$step_pid" || status=$?
  step_pid=
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name (exit status $status); the end of its output:"
    tail -n 60 "$log"
    exit "$status"
  fi
  echo "ok   $name ($((SECONDS - start)) s)"
}

# The root's own checks, handed to its shell: fail, and the installed files against the build.
fail() { echo "FAIL: $*" >&2; exit 1; }
files_are() {  # folder, then the names it must hold, sorted
  local folder=$1 listed
  shift
  listed=$(ls -A "$folder" | tr '\n' ' ')
  [ "$listed" = "$* " ] || fail "$folder holds: $listed; expected: $*"
}
installed_as_built() {  # vst, vst3, lv2 and bin folders, the build folder
  local vst=$1 vst3=$2 lv2=$3 bin=$4 build=$5 file tool contents
  files_are "$vst" brakvane.so
  contents=$(uname -m)-linux
  files_are "$vst3" brakvane.vst3
  files_are "$vst3/brakvane.vst3" Contents
  files_are "$vst3/brakvane.vst3/Contents" "$contents"
  files_are "$vst3/brakvane.vst3/Contents/$contents" brakvane.so
  cmp "$build/brakvane.vst3/Contents/$contents/brakvane.so" \
    "$vst3/brakvane.vst3/Contents/$contents/brakvane.so"
  files_are "$lv2" brakvane.lv2
  files_are "$lv2/brakvane.lv2" brakvane.ttl brakvane_lv2.so brakvane_lv2_ui.so manifest.ttl \
    presets.ttl
  for file in "$lv2"/brakvane.lv2/*; do
    cmp "$build/bundles/brakvane.lv2/${file##*/}" "$file"
  done
  files_are "$bin" brakvane-panel brakvane-render brakvane-torture
  for tool in "$bin"/*; do
    "$tool" --version >/dev/null || fail "$tool --version"
  done
}

# SCRIPT in the root's bash as root or as the new user, from their home, in the plain environment
# of a login, with the checks above; arguments after SCRIPT are its $1 and on. Standard input
# goes to SCRIPT.
in_root() {  # root|user, script, arguments...
  local who=$1 script=$2 spec=0:0 env=(HOME=/root LOGNAME=root USER=root
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  shift 2
  if [ "$who" = user ]; then
    spec=$(chroot "$root" id -u "$user"):$(chroot "$root" id -g "$user")
    env=(HOME="$home" LOGNAME="$user" USER="$user" PATH=/usr/local/bin:/usr/bin:/bin)
  fi
  chroot --userspec="$spec" "$root" /usr/bin/env -i "${env[@]}" LANG=C.UTF-8 /bin/bash -c \
    "set -euo pipefail; $(declare -f fail files_are installed_as_built); cd ~; $script" bash "$@"
}

# HEAD of this checkout into a new folder of the user's.
copy_tree() {  # folder in the user's home
  "${git[@]}" archive --format=tar HEAD | in_root user 'mkdir "$1" && tar -x -C "$1"' "$1"
}

make_root() {
  mmdebstrap --mode=root --variant=apt bookworm "$root" "${sources[@]}"
  chroot "$root" useradd --create-home --shell /bin/bash "$user"
  local dir
  for dir in proc sys dev; do
    mount --rbind "/$dir" "$root/$dir"
  done
}

demo_as_root() {
  in_root root 'cd "$1" && ./scripts/demo.sh' "$tree"
}

# The user's own install, and the renderer that it installed, with the plug-in found by itself.
install_for_user() {
  in_root user '
    cd "$1"
    cmake --install build
    installed_as_built ~/.vst ~/.vst3 ~/.lv2 ~/.local/bin build
    ~/.local/bin/brakvane-render --list >~/list.txt
    grep -qxF "Plug-in     $HOME/.vst/brakvane.so" ~/list.txt ||
      fail "the installed renderer does not load ~/.vst/brakvane.so: $(head -n 1 ~/list.txt)"
    mkdir ~/renders
    dry=build/demo/dry-loop.wav
    ~/.local/bin/brakvane-render "$dry" ~/renders/installed.wav
    build/brakvane-render --plugin build/brakvane.so "$dry" ~/renders/built.wav
    [ -s ~/renders/installed.wav ] || fail "no render"
    ! cmp -s "$dry" ~/renders/installed.wav || fail "the render is the dry loop"
    cmp ~/renders/built.wav ~/renders/installed.wav
    # The installed VST 3 bundle renders as the built one, and as the VST 2 plug-in does.
    ~/.local/bin/brakvane-render --plugin ~/.vst3/brakvane.vst3 --list >~/list-vst3.txt
    grep -qxF "Plug-in     $HOME/.vst3/brakvane.vst3" ~/list-vst3.txt ||
      fail "the installed renderer does not load ~/.vst3/brakvane.vst3:" \
        "$(head -n 1 ~/list-vst3.txt)"
    ~/.local/bin/brakvane-render --plugin ~/.vst3/brakvane.vst3 "$dry" \
      ~/renders/installed-vst3.wav
    build/brakvane-render --plugin build/brakvane.vst3 "$dry" ~/renders/built-vst3.wav
    cmp ~/renders/built-vst3.wav ~/renders/installed-vst3.wav
    cmp ~/renders/installed.wav ~/renders/installed-vst3.wav
    ~/.local/bin/brakvane-panel ~/renders/panel.png
    [ "$(head -c 4 ~/renders/panel.png | od -An -c | tr -d " ")" = "211PNG" ] ||
      fail "the installed panel wrote no PNG"
  ' "$tree"
}

install_into_prefix() {
  in_root user '
    cd "$1"
    cmake --install build --prefix ~/prefix
    installed_as_built ~/prefix/lib/vst ~/prefix/lib/vst3 ~/prefix/lib/lv2 ~/prefix/bin build
  ' "$tree"
}

# The same user's second checkout: every package is there, so the demo needs no root.
demo_as_user() {
  copy_tree again
  in_root user '
    cd again
    ./scripts/demo.sh ~/demo-again
    diff -r "$1/build/demo" ~/demo-again
  ' "$tree"
}

# Every list, each on its own, with the foreign architectures that its names ask for.
package_lists_known() {
  in_root root '
    source "$1/scripts/lib/packages.sh"
    lists=$(compgen -A arrayvar | grep "_packages\$")
    for list in $lists; do
      declare -n names=$list
      for name in "${names[@]}"; do
        if [[ $name == *:* ]]; then echo "${name#*:}"; fi
      done
    done | sort -u | while read -r arch; do dpkg --add-architecture "$arch"; done
    apt-get update -qq
    status=0
    for list in $lists; do
      declare -n names=$list
      if apt-get install --simulate -qq --no-install-recommends "${names[@]}" >/dev/null; then
        echo "$list: ${#names[@]} packages"
      else
        echo "FAIL $list: apt cannot install it"
        status=1
      fi
    done
    exit $status
  ' "$tree"
}

echo "the root's apt sources, read from this machine's: ${sources[*]}"
start=$SECONDS
step "a new Debian 12 root (mmdebstrap, essential packages and apt) with user $user" make_root
step "HEAD into $tree" copy_tree brakvane
step "scripts/demo.sh as root" demo_as_root
step "cmake --install build for $user; the installed renderer, plug-in and panel" install_for_user
step "cmake --install build --prefix ~/prefix" install_into_prefix
step "scripts/demo.sh as $user in a fresh copy, the same demo byte for byte" demo_as_user
step "every package list of scripts/lib/packages.sh known to the root's apt" package_lists_known
echo "a new machine: $steps steps in $((SECONDS - start)) s"
