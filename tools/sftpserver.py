#!/usr/bin/python3
"""Small SFTP server for trying "Receber" over SFTP locally and for the receive tests.

Run it with /usr/bin/python3 (asyncssh comes from the Debian package
python3-asyncssh). It needs no system account: the one user it knows is
given on the command line.

    sftpserver.py --root DIR --user U --host-key KEY
                  [--password P]         accept this password
                  [--authorized-key PUB] accept the private key of this public key (OpenSSH format)
                  [--port N]             listening port; 0 (the default) picks a free one
                  [--host ADDR]          listening address, default 127.0.0.1
                  [--known-hosts OUT]    write the known-hosts line of this server (with its
                                         port) to OUT once it listens
                  [--client-key OUT]     make a new client key pair (OUT, OUT.pub) and accept it

KEY is a private host key file; when it does not exist, a new Ed25519 key is
made and written there. The user sees DIR as "/" and nothing outside it.

The password is given on the command line, where other local users can see it:
this server is for tests and demonstrations on 127.0.0.1 only.

Fault, for tests:

    --die-after BYTES      every file read sends at most BYTES bytes, then the server
                           process kills itself (SIGKILL), as if the machine went away

Once it listens, it prints "READY <port>" on standard output (flushed) and
serves until it is killed; SIGTERM and SIGINT stop it.
"""

import argparse
import asyncio
import os
import signal
import sys
import warnings

warnings.filterwarnings("ignore")  # the cryptography module's notes about old ciphers

import asyncssh  # noqa: E402


def parse_args(argv):
    p = argparse.ArgumentParser(description="SFTP server for Receber Pedidos tests and demos")
    p.add_argument("--root", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--user", required=True)
    p.add_argument("--password")
    p.add_argument("--authorized-key")
    p.add_argument("--host-key", required=True)
    p.add_argument("--known-hosts")
    p.add_argument("--client-key")
    p.add_argument("--die-after", type=int, metavar="BYTES")
    args = p.parse_args(argv)
    if not args.password and not args.authorized_key and not args.client_key:
        p.error("give --password, --authorized-key, --client-key or more than one")
    return args


def main(argv):
    args = parse_args(argv)
    root = os.path.abspath(args.root)

    if os.path.exists(args.host_key):
        host_key = asyncssh.read_private_key(args.host_key)
    else:
        host_key = asyncssh.generate_private_key("ssh-ed25519")
        host_key.write_private_key(args.host_key)

    sent = [0]

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return bool(args.password)

        def validate_password(self, username, password):
            return username == args.user and password == args.password

    class Sftp(asyncssh.SFTPServer):
        def __init__(self, chan):
            super().__init__(chan, chroot=root)

        def read(self, file_obj, offset, size):
            data = super().read(file_obj, offset, size)
            if args.die_after is not None:
                if sent[0] + len(data) > args.die_after:
                    data = data[: max(0, args.die_after - sent[0])]
                    sent[0] += len(data)
                    # What was allowed goes out first, then the process dies.
                    loop = asyncio.get_event_loop()
                    loop.call_later(0.2, lambda: os.kill(os.getpid(), signal.SIGKILL))
                    return data
                sent[0] += len(data)
            return data

    authorized_lines = ""
    if args.authorized_key:
        with open(args.authorized_key) as f:
            authorized_lines += f.read() + "\n"
    if args.client_key:
        client_key = asyncssh.generate_private_key("ssh-ed25519")
        client_key.write_private_key(args.client_key)
        os.chmod(args.client_key, 0o600)
        client_key.write_public_key(args.client_key + ".pub")
        authorized_lines += client_key.export_public_key("openssh").decode() + "\n"
    authorized = asyncssh.import_authorized_keys(authorized_lines) if authorized_lines.strip() else None

    async def start():
        server = await asyncssh.create_server(
            Server,
            args.host,
            args.port,
            server_host_keys=[host_key],
            authorized_client_keys=authorized,
            sftp_factory=Sftp,
            allow_scp=False,
        )
        port = server.sockets[0].getsockname()[1]
        if args.known_hosts:
            public = host_key.export_public_key("openssh").decode().split()
            with open(args.known_hosts, "w") as f:
                f.write("[%s]:%d %s %s\n" % (args.host, port, public[0], public[1]))
        print("READY %d" % port, flush=True)
        return server

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, loop.stop)
    loop.run_until_complete(start())
    loop.run_forever()


if __name__ == "__main__":
    main(sys.argv[1:])
