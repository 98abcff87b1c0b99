"""The floor the benchmarks hold the program's files against: the same bytes copied into a new
file in 4 MiB writes and synced, as the program syncs its own."""

import os
import time

CHUNK = 4 << 20


def synced_copy(source, target):
    """Seconds to copy source's bytes (read beforehand, not timed) into target, synced."""
    with open(source, "rb") as given:
        data = given.read()
    start = time.perf_counter()
    fd = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        view = memoryview(data)
        for offset in range(0, len(view), CHUNK):
            os.write(fd, view[offset:offset + CHUNK])
        os.fsync(fd)
    finally:
        os.close(fd)
    return time.perf_counter() - start
