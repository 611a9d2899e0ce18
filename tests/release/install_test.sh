#!/usr/bin/env bash
# An installed copy works on its own: installed from the build into a
# staging folder (DESTDIR) as `make install` does, every example of its
# manual page runs there, from the installed gaugehost, modules, demo panel
# and scripts; then the list the install kept removes every file it put
# there and nothing else.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source_dir=$2
prefix=/usr/local

work=$(mktemp -d "${TMPDIR:-/tmp}/gauge-install.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

stage="$work/stage"
root="$stage$prefix"
mkdir -p "$work/home" "$stage/usr/share/untouched"
echo "not ours" >"$stage/usr/share/untouched/file"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
bash "$source_dir/scripts/install-manifest.sh" record "$root" "$prefix" "$build/install_manifest.txt" >/dev/null

for part in bin/gaugehost share/man/man1/gaugehost.1 share/gaugehost/panels/demo/panel.cfg \
  share/gaugehost/modules/KORV_NAV_ADF.gau share/doc/gaugehost/gauges.md share/doc/gaugehost/LICENSE; do
  [ -f "$root/$part" ] || fail "the install has no $part"
done

# The manual's examples: each `.B` line of its EXAMPLES a command, the one
# `.nf` block the script an example saves; run in order in one shell, as a
# reader would type them, with the installed folder in place of the prefix.
manual="$root/share/man/man1/gaugehost.1"
examples=$(awk '/^\.SH EXAMPLES/ { on = 1; next } /^\.SH/ { on = 0 } on' "$manual")
[ -n "$examples" ] || fail "the manual page has no EXAMPLES section"
script=$(sed -n '/^\.nf/,/^\.fi/p' <<<"$examples" | sed '1d;$d')
commands=$(sed -n 's/^\.B //p' <<<"$examples" | sed 's/\\-/-/g')
[ "$(wc -l <<<"$commands")" -ge 5 ] || fail "found too few examples in the manual page: $commands"

mkdir -p "$work/home/gaugehost"
printf '%s\n' "$script" >"$work/home/gaugehost/ask.txt"
while IFS= read -r command; do
  command=${command//"$prefix"/"$root"}
  echo "\$ $command" >>"$work/log"
  (cd "$work/home" && HOME="$work/home" PATH="$root/bin:$PATH" env -u GAUGEHOST_MODULES \
    bash -ec "cd '$root/share/gaugehost'; $command" >>"$work/log" 2>&1) ||
    fail "the manual's example fails from the installed copy: $command
$(tail -20 "$work/log")"
done <<<"$commands"

bash "$source_dir/scripts/install-manifest.sh" remove "$root" >/dev/null
left=$(cd "$stage" && find . -type f | sort)
[ "$left" = "./usr/share/untouched/file" ] || fail "uninstall left or took files: $left"
[ ! -e "$root/share/gaugehost" ] || fail "uninstall left share/gaugehost"
echo "install_test: $(wc -l <<<"$commands") examples of the manual page ran from the installed copy; uninstalled"
