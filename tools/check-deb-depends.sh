#!/usr/bin/env bash
# Does the Debian package name every package the installed program needs?
#
#   tools/check-deb-depends.sh PACKAGE.deb      (with that package installed)
#
# The installed program is run the three ways that load different parts of Qt:
# the main window on a virtual screen (xcb), a command (the SQLite driver) and
# a PDF report (offscreen). The Qt plugins it loads are read from the dynamic
# loader (LD_DEBUG=files); the program and those plugins go through ldd. The
# package of every plugin and of every library they link, of the font the
# program gets for "Arial" and of the Qt translation it loads must be one of
# the package's dependencies or something they depend on in turn
# (apt-cache depends --recurse). Prints what is missing and fails.
set -euo pipefail

deb=${1:?uso: tools/check-deb-depends.sh PACOTE.deb}
program=/usr/bin/receber-pedidos
[ -x "$program" ] || { echo "$program não está instalado" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config

# An installation with orders to import, for the program to open.
"$program" iniciar "$work/inst" --demo >/dev/null
cp "$work"/inst/ftp/httpdocs/MobileQuorlen/VENDAS000123_*.txt "$work/inst/trabalho/"
ini=$work/inst/receber-pedidos.ini

traced() {  # traced NAME COMMAND...: the loader's record of COMMAND in $work/ld.NAME.*
    local name=$1
    shift
    env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld.$name" "$@"
}
traced gerar "$program" --config "$ini" gerar 123 >/dev/null
traced pdf "$program" --config "$ini" relatorio analitico 123 --pdf "$work/r.pdf" >/dev/null
# The window stays open until it is closed: a few seconds to come up, then it is ended.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    env LD_DEBUG=files LD_DEBUG_OUTPUT="$1/ld.window" "$2" --verbose --config "$3" 2>"$1/window.err" &
    pid=$!
    sleep 6
    kill "$pid"
    wait "$pid" || true' sh "$work" "$program" "$ini"

plugins=$(sed -n 's/.*file=\(\S*\/qt6\/plugins\/\S*\.so\) .*dynamically loaded by.*/\1/p' "$work"/ld.* |
          sort -u)
echo "== Plugins do Qt carregados:"
printf '   %s\n' $plugins
grep -q 'platforms/libqxcb.so' <<<"$plugins" || { echo "a janela não carregou o plugin xcb" >&2; exit 1; }
grep -q 'sqldrivers/libqsqlite.so' <<<"$plugins" || { echo "o driver SQLite não foi carregado" >&2; exit 1; }

# What the program needs, file by file: the plugins, what they and the program link,
# the font behind "Arial" and the translation the window loaded (from its --verbose log).
files=$( { printf '%s\n' $plugins
           for object in "$program" $plugins; do
               ldd "$object" | sed -n 's/.*=> \(\/\S*\) (.*/\1/p'
           done
           fc-match -f '%{file}\n' Arial
           sed -n 's/.*Traduções do Qt: \(\S*\)$/\1/p' "$work/window.err"
         } | sort -u)
grep -q '\.qm$' <<<"$files" || { echo "a janela não carregou as traduções do Qt" >&2; exit 1; }

owner() {  # the package holding a file, whichever of /usr/lib and /lib dpkg knows it by
    local f=$1 candidate
    for candidate in "$f" "$(readlink -f "$f")"; do
        for path in "$candidate" "${candidate#/usr}" "/usr$candidate"; do
            dpkg-query -S "$path" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
        done
    done
    return 1
}

declare -A needed=()
for f in $files; do
    pkg=$(owner "$f") || { echo "nenhum pacote contém $f" >&2; exit 1; }
    needed[$pkg]+=" $f"
done

# What installing the package on a clean machine brings in: its dependencies and
# theirs, taking of "a | b" only a (the one apt picks when neither is there; b
# being installed here proves nothing) and of a virtual package its first provider.
depends=$(dpkg-deb -f "$deb" Depends)
closure=$(/usr/bin/python3 - "$depends" <<'PYTHON'
import subprocess, sys

def first_alternatives(field):
    return [group.split("|")[0].split("(")[0].split(":")[0].strip() for group in field.split(",")]

seen, todo = set(), first_alternatives(sys.argv[1])
while todo:
    batch = sorted(set(todo) - seen)
    seen.update(batch)
    todo = []
    if not batch:
        break
    out = subprocess.run(["apt-cache", "depends", "--no-recommends", "--no-suggests", "--no-conflicts",
                          "--no-breaks", "--no-replaces", "--no-enhances", *batch],
                         capture_output=True, text=True, check=True).stdout
    previous_or = False     # the line before was "|Depends: x": this one is an alternative to x
    virtual = False         # the dependency taken was virtual: its providers follow
    for line in out.splitlines():
        if not line.startswith(" "):
            previous_or = virtual = False
            continue
        text = line.strip()
        alternative = text.startswith("|")
        text = text.lstrip("|")
        kind, sep, name = text.partition(": ")
        if sep and kind in ("Depends", "PreDepends"):
            virtual = False
            if not previous_or:
                if name.startswith("<"):
                    virtual = True
                else:
                    todo.append(name.split(":")[0])
            previous_or = alternative
        elif not sep and virtual:
            todo.append(text.split(":")[0])
            virtual = False
print("\n".join(sorted(seen)))
PYTHON
)

echo "== Depends: $depends"
missing=0
for pkg in $(printf '%s\n' "${!needed[@]}" | sort); do
    if ! grep -qx "$pkg" <<<"$closure"; then
        echo "FALTA: $pkg (por${needed[$pkg]})"
        missing=1
    fi
done
echo "== ${#needed[@]} pacotes usados pelo programa, todos cobertos pelas dependências do pacote: $(
    [ $missing = 0 ] && echo sim || echo não)"
exit $missing
