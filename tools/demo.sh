#!/usr/bin/env bash
# Receber Pedidos on a fresh Debian/Ubuntu machine.
#
#   tools/demo.sh          install what is missing, build, create the demo installation
#                          ($RP_DEMO, default ~/receber-pedidos-demo) when it does not exist,
#                          start the demo FTP server on 127.0.0.1:2121 (or a free port when
#                          that one is taken, written into the demo's PORTA) and open the program
#   tools/demo.sh --novo   the same, with the demo installation created again from scratch
#   tools/demo.sh --test   install what is missing, build everything, run every test, in parallel
#                          (the tests that time a limit or kill processes run alone)
#
# The demo builds the program alone; --test also the tests and the benchmarks.
# JOBS sets the number of parallel compile jobs and tests (default: the machine's
# processors, nproc); RP_BUILD another build folder.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="${RP_BUILD:-$ROOT/build/release}"
PROGRAM="$BUILD/app/receber-pedidos"
DEMO="${RP_DEMO:-$HOME/receber-pedidos-demo}"
FTP_PORT=2121
JOBS="${JOBS:-$(nproc)}"

PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite qt6-svg-dev
          libcurl4-openssl-dev libssl-dev libsodium-dev libsqlite3-dev fonts-liberation libgtest-dev libgmock-dev
          libbenchmark-dev python3-pyftpdlib python3-asyncssh python3-openssl openssl poppler-utils
          xvfb xauth sqlite3 clang libclang-rt-14-dev clang-format
          qt6-translations-l10n dpkg-dev file desktop-file-utils man-db postgresql libpq-dev lintian)

install_missing() {
    local missing=() p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== Instalando: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

build() {  # build [TARGET]: the target alone, everything without one
    echo "== Compilando em $BUILD"
    local type=() target=()
    [ -f "$BUILD/CMakeCache.txt" ] || type=(-DCMAKE_BUILD_TYPE=Release)
    [ $# -eq 0 ] || target=(--target "$1")
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "${type[@]}"
    cmake --build "$BUILD" -j "$JOBS" "${target[@]}"
}

mode=demo
case "${1:-}" in
    "") ;;
    --novo) mode=novo ;;
    --test) mode=test ;;
    *) echo "uso: tools/demo.sh [--novo|--test]" >&2; exit 2 ;;
esac

install_missing

if [ "$mode" = test ]; then
    build
    echo "== Testes ($JOBS de cada vez)"
    ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure
    exit 0
fi
build receber-pedidos

if [ "$mode" = novo ] && [ -e "$DEMO" ]; then
    echo "== Apagando a demonstração anterior em $DEMO"
    rm -rf "$DEMO"
fi
if [ ! -f "$DEMO/receber-pedidos.ini" ]; then
    echo "== Criando a instalação de demonstração em $DEMO"
    "$PROGRAM" iniciar "$DEMO" --demo
else
    # A demo made by an earlier version gets the tables the program keeps for itself.
    "$PROGRAM" --config "$DEMO/receber-pedidos.ini" migrar
fi

# The demo FTP server: on $FTP_PORT, or on a free port the server picks (port 0)
# when that one is taken (another demo, another program). Sets ftp_pid and port.
ftplog=$(mktemp)
ftp_pid=
trap '[ -z "$ftp_pid" ] || kill "$ftp_pid" 2>/dev/null || true; rm -f "$ftplog"' EXIT
start_ftp() {  # start_ftp PORT
    : >"$ftplog"
    /usr/bin/python3 "$ROOT/tools/ftpserver.py" --root "$DEMO/ftp" --port "$1" \
        --user demo --password demo >"$ftplog" 2>&1 &
    ftp_pid=$!
    for _ in $(seq 50); do
        if grep -q '^READY' "$ftplog"; then
            port=$(sed -n 's/^READY \([0-9]*\).*/\1/p' "$ftplog" | head -n 1)
            return 0
        fi
        kill -0 "$ftp_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill "$ftp_pid" 2>/dev/null || true
    wait "$ftp_pid" 2>/dev/null || true
    ftp_pid=
    return 1
}
if ! start_ftp "$FTP_PORT"; then
    echo "== A porta $FTP_PORT já está em uso: o servidor FTP de demonstração vai para uma porta livre"
    start_ftp 0 || { echo "O servidor FTP não iniciou:" >&2; cat "$ftplog" >&2; exit 1; }
fi
# The demo's settings name the port the server got.
if [ "$("$PROGRAM" --config "$DEMO/receber-pedidos.ini" configurar PORTA)" != "$port" ]; then
    "$PROGRAM" --config "$DEMO/receber-pedidos.ini" configurar PORTA "$port" >/dev/null
    echo "== PORTA $port gravada em $DEMO/receber-pedidos.ini"
fi
echo "== Servidor FTP de demonstração em 127.0.0.1:$port (pasta $DEMO/ftp)"

cat <<TEXT
== Receber Pedidos
   Digite 123 (ou 7) em "Vendedor", clique em "Receber" e depois em "Gerar Vendas";
   na janela dos pedidos recebidos, "Atualizar" grava os pedidos a partir do código 000042.
   F2 abre as configurações. Para repetir com os arquivos de exemplo: tools/demo.sh --novo
   Pela linha de comando (em outro terminal):
     $PROGRAM --config $DEMO/receber-pedidos.ini receber 123
     $PROGRAM --config $DEMO/receber-pedidos.ini gerar 123
TEXT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "== Não há tela (DISPLAY vazio): o programa roda sob xvfb-run, numa tela virtual que"
    echo "   ninguém vê. Numa máquina com tela, rode tools/demo.sh lá. Ctrl+C encerra."
    xvfb-run -a -s "-screen 0 1024x768x24" "$PROGRAM" --config "$DEMO/receber-pedidos.ini"
else
    "$PROGRAM" --config "$DEMO/receber-pedidos.ini"
fi
