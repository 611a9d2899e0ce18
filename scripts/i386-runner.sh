#!/usr/bin/env bash
# Says how this machine runs 32-bit x86 programs: "through <interpreter>"
# when a binfmt_misc handler takes i386 ELF files (it wins over the kernel's
# own loader), else "natively". It only reads; setup-i386.sh decides.
set -uo pipefail
i386_magic=7f454c4601010100000000000000000002000300
for entry in /proc/sys/fs/binfmt_misc/*; do
  [ -f "$entry" ] || continue
  case ${entry##*/} in register | status) continue ;; esac
  if grep -qx enabled "$entry" 2>/dev/null && grep -qx "magic $i386_magic" "$entry" 2>/dev/null; then
    echo "through $(sed -n 's/^interpreter //p' "$entry")"
    exit 0
  fi
done
echo natively
