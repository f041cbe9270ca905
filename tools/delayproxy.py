#!/usr/bin/python3
"""A TCP proxy on the loopback interface that delays every piece of data it
passes on, in each direction, by a fixed time: a server beside the program
then answers as one across an office network does (a round trip adds twice
the delay). The benchmark starts it in front of its PostgreSQL server.

    delayproxy.py --target HOST:PORT [--delay-ms MS] [--port PORT]

Prints the port it listens on (a free one unless --port) on one line, then
serves until it is stopped. Loopback only: it never listens elsewhere, and
never forwards anywhere else. Threads and time.sleep rather than an event
loop: an event loop's timers round a wait up to a whole millisecond, which
would double a half-millisecond delay.
"""

import argparse
import queue
import socket
import sys
import threading
import time


def forward(source, target, delay):
    # Each piece keeps its place and leaves `delay` seconds after it arrived,
    # however many are on their way: a delay, not a slower link.
    pieces = queue.Queue()

    def send():
        try:
            while True:
                due, data = pieces.get()
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                if data is None:
                    break
                target.sendall(data)
        except OSError:
            pass
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            pieces.put((time.monotonic() + delay, data))
    except OSError:
        pass
    pieces.put((time.monotonic() + delay, None))
    sender.join()


def serve(client, host, port, delay):
    try:
        server = socket.create_connection((host, port))
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    back = threading.Thread(target=forward, args=(server, client, delay), daemon=True)
    back.start()
    forward(client, server, delay)
    back.join()
    client.close()
    server.close()


def main():
    parser = argparse.ArgumentParser(description="TCP proxy that delays each direction")
    parser.add_argument("--target", required=True, help="HOST:PORT on this machine")
    parser.add_argument("--delay-ms", type=float, default=0.5, help="delay of each direction")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    host, _, port = args.target.rpartition(":")
    if host not in ("127.0.0.1", "localhost", "::1"):
        sys.exit("delayproxy: the target must be on this machine")
    delay = args.delay_ms / 1000.0

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, host, int(port), delay), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
