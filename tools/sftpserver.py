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

Faults, for tests (NAME is a plain file name in any directory):

    --die-after BYTES      every file read sends at most BYTES bytes, then the server
                           process kills itself (SIGKILL), as if the machine went away
    --grow NAME            NAME is still being uploaded: from the start, one more
                           line is appended to it every 0.1 s, 30 lines in all
    --grow-while-read NAME once NAME has been read to its end and closed, the file on
                           the server gets longer, as if the upload had gone on
    --lose-rename-reply NAME  a rename of NAME is done, then the connection is
                           closed without a reply
    --stall-rename SECONDS every rename waits SECONDS before it is done and answered
    --refuse-rename NAME   a rename of NAME answers "Rename refused"

Once it listens, it prints "READY <port>" on standard output (flushed) and
serves until it is killed; SIGTERM and SIGINT stop it.
"""

import argparse
import asyncio
import errno
import os
import signal
import sys
import time
import warnings

warnings.filterwarnings("ignore")  # the cryptography module's notes about old ciphers

import asyncssh  # noqa: E402

from slowupload import add_grow_arguments, grow_in_place, start_growing  # noqa: E402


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
    add_grow_arguments(p)
    p.add_argument("--lose-rename-reply", action="append", default=[], metavar="NAME")
    p.add_argument("--stall-rename", type=float, metavar="SECONDS")
    p.add_argument("--refuse-rename", action="append", default=[], metavar="NAME")
    args = p.parse_args(argv)
    if not args.password and not args.authorized_key and not args.client_key:
        p.error("give --password, --authorized-key, --client-key or more than one")
    return args


def _local(server, path):
    local = server.map_path(path)
    return local.decode() if isinstance(local, bytes) else local


def main(argv):
    args = parse_args(argv)
    root = os.path.abspath(args.root)

    if os.path.exists(args.host_key):
        host_key = asyncssh.read_private_key(args.host_key)
    else:
        host_key = asyncssh.generate_private_key("ssh-ed25519")
        host_key.write_private_key(args.host_key)

    sent = [0]
    growing = {}  # open files of --grow-while-read names, by id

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

        def open(self, path, pflags, attrs):
            f = super().open(path, pflags, attrs)
            local = _local(self, path)
            if os.path.basename(local) in args.grow_while_read and not pflags & asyncssh.FXF_WRITE:
                growing[id(f)] = local
            return f

        def close(self, file_obj):
            super().close(file_obj)
            local = growing.pop(id(file_obj), None)
            if local:
                # Read to its end, and meanwhile the upload went on: the name
                # now holds a longer file.
                grow_in_place(local)

        async def rename(self, oldpath, newpath):
            if args.stall_rename:
                await asyncio.sleep(args.stall_rename)
            if os.path.basename(_local(self, oldpath)) in args.refuse_rename:
                raise asyncssh.SFTPPermissionDenied("Rename refused")
            super().rename(oldpath, newpath)
            if os.path.basename(_local(self, oldpath)) in args.lose_rename_reply:
                # The connection goes away before the reply is sent.
                self.connection.abort()
                await asyncio.sleep(5)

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

    async def listen():
        return await asyncssh.create_server(
            Server,
            args.host,
            args.port,
            server_host_keys=[host_key],
            authorized_client_keys=authorized,
            sftp_factory=Sftp,
            allow_scp=False,
        )

    async def start():
        # A server started again on the port it had: while it was down, another
        # program's connection may have held that port for a moment. Wait for
        # it a little instead of failing the test that restarts the server.
        deadline = time.monotonic() + (10 if args.port else 0)
        while True:
            try:
                server = await listen()
                break
            except OSError as e:
                if e.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                await asyncio.sleep(0.1)
        port = server.sockets[0].getsockname()[1]
        if args.known_hosts:
            public = host_key.export_public_key("openssh").decode().split()
            with open(args.known_hosts, "w") as f:
                f.write("[%s]:%d %s %s\n" % (args.host, port, public[0], public[1]))
        if args.grow:
            start_growing(root, args.grow)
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
