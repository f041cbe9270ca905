#!/usr/bin/python3
"""Small FTP server for trying "Receber" locally and for the receive tests.

Run it with /usr/bin/python3 (pyftpdlib comes from the Debian package
python3-pyftpdlib; FTPS also needs python3-openssl).

    ftpserver.py --root DIR --user U --password P
                 [--port N]          listening port; 0 (the default) picks a free one
                 [--host ADDR]       listening address, default 127.0.0.1
                 [--cert PEM]        explicit FTPS (AUTH TLS); PEM holds certificate and key
                 [--tls-required]    with --cert: refuse plain-text control and data connections
                 [--verbose]         log every command on standard error

The password is given on the command line, where other local users can see it:
this server is for tests and demonstrations on 127.0.0.1 only.

Faults, for tests (NAME is a plain file name in any directory; --refuse-retr and
--refuse-rename may be repeated):

    --refuse-retr NAME     RETR of NAME answers "550 Transfer refused."
    --refuse-rename NAME   RNTO after RNFR of NAME answers "550 Rename refused."
    --refuse-nlst          every NLST answers "550 Listing refused."
    --refuse-mlsd          every MLSD answers "500 Command not understood.", as a
                           server without it does
    --stall-after BYTES    every RETR sends BYTES bytes, then sends nothing more
                           while keeping both connections open
    --die-after BYTES      every RETR sends BYTES bytes, then the server process
                           kills itself (SIGKILL), as if the machine went away
    --grow NAME            NAME is still being uploaded: from the start, one more
                           line is appended to it every 0.1 s, 30 lines in all
    --grow-while-read NAME a RETR of NAME sends the file as it was when the
                           transfer began, while the file on the server gets longer
    --lose-rename-reply NAME  RNTO after RNFR of NAME renames the file, then closes
                           the control connection without a reply
    --stall-rename SECONDS every RNTO waits SECONDS before it renames and replies

Once it listens, it prints "READY <port>" on standard output (flushed) and
serves until it is killed; SIGTERM and SIGINT stop it cleanly. Data
connections work in active (PORT/EPRT) and passive (PASV/EPSV) mode, also
under TLS.
"""

import argparse
import errno
import logging
import os
import signal
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

from slowupload import add_grow_arguments, grow_in_place, start_growing


def parse_args(argv):
    p = argparse.ArgumentParser(description="FTP server for Receber Pedidos tests and demos")
    p.add_argument("--root", required=True, help="folder served as the user's home")
    p.add_argument("--port", type=int, default=0, help="0 picks a free port")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--cert", help="PEM file with certificate and private key: explicit FTPS")
    p.add_argument("--tls-required", action="store_true")
    p.add_argument("--refuse-retr", action="append", default=[], metavar="NAME")
    p.add_argument("--refuse-rename", action="append", default=[], metavar="NAME")
    p.add_argument("--refuse-nlst", action="store_true")
    p.add_argument("--refuse-mlsd", action="store_true")
    p.add_argument("--stall-after", type=int, metavar="BYTES")
    p.add_argument("--die-after", type=int, metavar="BYTES")
    add_grow_arguments(p)
    p.add_argument("--lose-rename-reply", action="append", default=[], metavar="NAME")
    p.add_argument("--stall-rename", type=float, metavar="SECONDS")
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args(argv)
    if args.tls_required and not args.cert:
        p.error("--tls-required needs --cert")
    return args


class DataChannel:
    """Data-channel mixin: lets a TLS client start its handshake at once, and
    cuts a RETR short after a number of bytes when asked to."""

    stall_after = None
    die_after = None

    def readable(self):
        # pyftpdlib takes a data connection that speaks before the transfer
        # has begun for a dead one and closes it; a TLS client sends its
        # hello right after connecting, so let the handshake go on.
        if getattr(self, "_ssl_accepting", False):
            return True
        return super().readable()

    def send(self, data):
        if self.cmd != "RETR" or (self.stall_after is None and self.die_after is None):
            return super().send(data)
        limit = min(x for x in (self.stall_after, self.die_after) if x is not None)
        sent_so_far = getattr(self, "_fault_sent", 0)
        room = limit - sent_so_far
        if room <= 0:
            self._reached_limit()
            return 0
        sent = super().send(bytes(data[:room]))
        self._fault_sent = sent_so_far + sent
        if self._fault_sent >= limit:
            self._reached_limit()
        return sent

    def _reached_limit(self):
        if self.die_after is not None and self._fault_sent >= self.die_after:
            os.kill(os.getpid(), signal.SIGKILL)
        # Stop asking the loop for write events: the data connection stays
        # open and silent, like a server that stopped answering.
        self.modify_ioloop_events(self.ioloop.READ)
        self._wanted_io_events = self.ioloop.READ


class FaultyCommands:
    """Control-channel mixin: refuses chosen commands."""

    refuse_retr = frozenset()
    refuse_rename = frozenset()
    refuse_nlst = False
    refuse_mlsd = False
    grow_while_read = frozenset()
    lose_rename_reply = frozenset()
    stall_rename = None

    def ftp_RETR(self, file):
        if os.path.basename(file) in self.refuse_retr:
            self.respond("550 Transfer refused.")
            return None
        result = super().ftp_RETR(file)
        if os.path.basename(file) in self.grow_while_read:
            # The transfer reads the file it opened; the name gets a longer one.
            grow_in_place(file)
        return result

    def ftp_RNTO(self, path):
        if self._rnfr and os.path.basename(self._rnfr) in self.refuse_rename:
            self._rnfr = None
            self.respond("550 Rename refused.")
            return None
        if self.stall_rename:
            time.sleep(self.stall_rename)
        if self._rnfr and os.path.basename(self._rnfr) in self.lose_rename_reply:
            os.rename(self._rnfr, path)
            self._rnfr = None
            self.close()
            return None
        return super().ftp_RNTO(path)

    def ftp_MLSD(self, path):
        if self.refuse_mlsd:
            self.respond("500 Command \"MLSD\" not understood.")
            return None
        return super().ftp_MLSD(path)

    def ftp_NLST(self, path):
        if self.refuse_nlst:
            self.respond("550 Listing refused.")
            return None
        return super().ftp_NLST(path)


def tls_context(pem):
    from OpenSSL import SSL

    ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
    ctx.use_certificate_chain_file(pem)
    ctx.use_privatekey_file(pem)
    ctx.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
    # Clients resume the control connection's TLS session on the data
    # connections; OpenSSL refuses that unless the context has an id.
    ctx.set_session_id(b"receber-pedidos-ftp")
    return ctx


def build_handler(args):
    base_cmd, base_dtp = FTPHandler, DTPHandler
    if args.cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        base_cmd, base_dtp = TLS_FTPHandler, TLS_DTPHandler

    dtp = type("Dtp", (DataChannel, base_dtp), {
        "stall_after": args.stall_after,
        "die_after": args.die_after,
    })
    attrs = {
        "dtp_handler": dtp,
        "refuse_retr": frozenset(args.refuse_retr),
        "refuse_rename": frozenset(args.refuse_rename),
        "refuse_nlst": args.refuse_nlst,
        "refuse_mlsd": args.refuse_mlsd,
        "grow_while_read": frozenset(args.grow_while_read),
        "lose_rename_reply": frozenset(args.lose_rename_reply),
        "stall_rename": args.stall_rename,
        "banner": "Receber Pedidos test server ready.",
        "authorizer": DummyAuthorizer(),
        # sendfile() would bypass the data channel's send(), where the faults live.
        "use_sendfile": False,
        # Tests fail logins on purpose; on 127.0.0.1 the usual 3-second
        # penalty only slows them down.
        "auth_failed_timeout": 0.1,
    }
    if args.cert:
        attrs["ssl_context"] = tls_context(args.cert)
        attrs["tls_control_required"] = args.tls_required
        attrs["tls_data_required"] = args.tls_required
    handler = type("Handler", (FaultyCommands, base_cmd), attrs)
    handler.authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")
    return handler


def main(argv):
    args = parse_args(argv)
    logging.basicConfig(level=logging.DEBUG if args.verbose else logging.WARNING,
                        format="ftpserver: %(message)s", stream=sys.stderr)
    if not args.verbose:
        logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    # Started again on the port it had (a test restarting it): another
    # program's connection may hold that port for a moment; wait for it.
    deadline = time.monotonic() + (10 if args.port else 0)
    while True:
        try:
            server = FTPServer((args.host, args.port), build_handler(args))
            break
        except OSError as e:
            # pyftpdlib wraps the bind's own error as its only argument
            code = e.errno if e.errno is not None else getattr(e.args[0] if e.args else None, "errno", None)
            if code != errno.EADDRINUSE or time.monotonic() > deadline:
                raise
            time.sleep(0.1)
    port = server.socket.getsockname()[1]

    def stop(_signum, _frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    if args.grow:
        start_growing(os.path.abspath(args.root), args.grow)
    print("READY %d" % port, flush=True)
    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
