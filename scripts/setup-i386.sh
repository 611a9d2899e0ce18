#!/usr/bin/env bash
# Makes sure this machine can execute 32-bit x86 programs, which 32-bit Wine
# (and so the shipped modules' own leg of make check) needs. Where the kernel
# runs them itself, it changes nothing. Where it refuses them, it installs
# qemu-user 10 from the backports suite of the Debian mirror apt already uses
# and registers it with binfmt_misc for i386 ELF files. Safe to run again;
# the handler is registered afresh every time. Exits non-zero, saying why,
# when the emulation cannot be set up. Needs root.
set -euo pipefail

handler=gauge-qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
# bookworm's qemu 7.2 works, but every Wine process spends over a minute of
# processor time starting under it.
min_qemu=10

say() { echo "setup-i386: $*"; }
fail() {
  echo "setup-i386: FAILED - $*" >&2
  echo "setup-i386: the shipped 32-bit modules cannot be run under Wine on this machine." >&2
  exit 1
}

runs_i386() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

if [ ! -e /lib/ld-linux.so.2 ]; then
  fail "/lib/ld-linux.so.2 is missing (libc6:i386, which wine32:i386 brings, is not installed)"
fi

# Our handler from an earlier run in this boot means the kernel itself cannot
# (the kernel's abilities do not change without a reboot, which also forgets
# the handler). Without it, a plain try tells.
if [ ! -e "$binfmt/$handler" ] && runs_i386; then
  other=$(bash "$(dirname "$0")/i386-runner.sh")
  say "32-bit x86 programs run here $other; no handler of ours registered."
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

qemu_major() {  # the major version of the qemu-i386 at $1, or 0
  local v
  v=$("$1" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\).*/\1/p' | head -n1)
  echo "${v:-0}"
}

find_qemu() {  # the qemu-i386 of at least min_qemu, or nothing
  local q
  for q in /usr/bin/qemu-i386 /usr/bin/qemu-i386-static; do
    if [ -x "$q" ] && [ "$(qemu_major "$q")" -ge "$min_qemu" ]; then echo "$q"; return; fi
  done
}

# The address of the Debian archive apt already reads (the one serving the
# release's own suite), from one-line or deb822 sources.
debian_mirror() {
  local codename=$1 f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v s="$codename" '$1 == "deb" { sub(/^deb +(\[[^]]*\] +)?/, ""); if ($2 == s) { print $1; exit } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v s="$codename" '
      /^[[:space:]]*$/ { if (uri != "" && found) { print uri; exit } uri = ""; found = 0; next }
      tolower($1) == "uris:" { uri = $2 }
      tolower($1) == "suites:" { for (i = 2; i <= NF; ++i) if ($i == s) found = 1 }
      END { if (uri != "" && found) print uri }' "$f"
  done
}

has_suite() {  # whether any apt source already names suite $1
  grep -rqsE "(^|[[:space:]])$1([[:space:]]|$)" /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}

qemu=$(find_qemu)
if [ -z "$qemu" ]; then
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || fail "cannot tell the Debian release from /etc/os-release"
  candidate=$(apt-cache policy qemu-user 2>/dev/null | sed -n 's/^ *Candidate: \(1:\)\{0,1\}\([0-9]*\).*/\2/p')
  target=()
  if [ "${candidate:-0}" -lt "$min_qemu" ]; then
    backports=$codename-backports
    if ! has_suite "$backports"; then
      mirror=$(debian_mirror "$codename" | head -n1)
      [ -n "$mirror" ] || fail "no apt source serves '$codename', so the mirror for $backports is unknown"
      say "adding $backports from $mirror to apt's sources"
      printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$mirror" "$backports" | "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/$backports.sources" >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq || fail "apt-get update failed"
    target=(-t "$backports")
  fi
  # qemu-user alone (its binaries are static from version 10 on): without
  # its recommended qemu-user-binfmt, which would register handlers of its
  # own at every boot and blur what runs natively.
  say "installing qemu-user ${target[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${target[@]}" qemu-user >/dev/null || fail "could not install qemu-user ${target[*]}"
  qemu=$(find_qemu)
  [ -n "$qemu" ] || fail "qemu-user is installed but no qemu-i386 of version $min_qemu or later was found"
fi

if [ ! -e "$binfmt/register" ]; then
  "${sudo_cmd[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
    fail "binfmt_misc is not mounted at $binfmt and cannot be (a container without the right to mount?)"
fi

# F: the kernel opens the interpreter now and keeps that file, so it works in
# any mount namespace or chroot, but a later upgrade of qemu is only seen
# after registering again, hence every run.
if [ -e "$binfmt/$handler" ]; then
  echo -1 | "${sudo_cmd[@]}" tee "$binfmt/$handler" >/dev/null || fail "cannot remove the old $handler handler"
fi
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":$handler:M::$magic:$mask:$qemu:F" | "${sudo_cmd[@]}" tee "$binfmt/register" >/dev/null ||
  fail "the kernel refused the binfmt_misc handler for $qemu"
runs_i386 || fail "32-bit programs still do not run with $qemu registered as their interpreter"
say "32-bit x86 programs run here through $qemu ($("$qemu" --version | head -n1))"
