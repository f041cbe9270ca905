"""What the test servers share: a file that keeps growing, as one a rep's
device is still uploading (--grow), and one that grows once it has been read
(--grow-while-read)."""

import os
import threading
import time


def add_grow_arguments(parser):
    """The two options of a file still being uploaded, as both servers take them."""
    parser.add_argument("--grow", action="append", default=[], metavar="NAME")
    parser.add_argument("--grow-while-read", action="append", default=[], metavar="NAME")


def start_growing(root, names):
    """Appends a line to each named file every 0.1 s, 30 times, as a slow upload would."""
    def grow():
        for i in range(30):
            time.sleep(0.1)
            for name in names:
                for folder, _dirs, files in os.walk(root):
                    if name in files:
                        with open(os.path.join(folder, name), "ab") as f:
                            f.write(b"ITE linha %04d ainda chegando\r\n" % i)
    threading.Thread(target=grow, daemon=True).start()


def grow_in_place(path):
    """Puts a longer copy of path in its place (a file already open keeps its bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".novo", "wb") as f:
        f.write(data + b"ITE mais uma linha enviada depois\r\n" * 64)
    os.replace(path + ".novo", path)
