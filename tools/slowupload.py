"""What the test servers share: a file that keeps growing, as one a rep's
device is still uploading."""

import os
import threading
import time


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
