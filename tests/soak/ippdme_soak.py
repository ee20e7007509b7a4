#!/usr/bin/env python3
"""An I++ DME session of many commands over loopback against `vav1dme --simulated`.

Starts the server on a free port (homed, simulated time 1000 times real time), opens a session, then
sends COMMANDS commands one after the other, cycling through a position query, a positioning move and a
point measurement, and waits for each command's completion ("%" line). Prints the response times
(send to completion) as p50, p99 and max, the server's resident memory after the warm-up and at the end,
and fails on an error response, a missing completion or a memory growth above MAX_GROWTH_KB.

Usage: ippdme_soak.py VAV1DME [COMMANDS] [MAX_GROWTH_KB]
"""
import os
import socket
import subprocess
import sys
import tempfile
import time


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client:
    def __init__(self, port):
        for _ in range(100):
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
                break
            except OSError:
                time.sleep(0.05)
        else:
            raise SystemExit("ippdme soak: the server did not accept a connection")
        self.buffer = b""
        self.tag = 0

    def line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("ippdme soak: the server closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("ascii", "replace")

    def transact(self, command):
        self.tag = self.tag % 99999 + 1
        tag = f"{self.tag:05d}"
        started = time.perf_counter()
        self.sock.sendall(f"{tag} {command}\r\n".encode("ascii"))
        lines = []
        while True:
            line = self.line()
            lines.append(line)
            if line == f"{tag} %":
                return time.perf_counter() - started, lines
            if line.startswith(f"{tag} !"):
                raise SystemExit(f"ippdme soak: {command} answered {line}")


def main():
    server = sys.argv[1]
    commands = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    max_growth_kb = int(sys.argv[3]) if len(sys.argv) > 3 else 2048
    port = free_port()
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "session.log")
        proc = subprocess.Popen([server, "--simulated", "--homed", "--time-scale", "1000", "--port", str(port),
                                 "--log", log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            c = Client(port)
            for setup in ("StartSession()", "ChangeTool(\"Probe_A0B0\")", "OnPtMeasReport(X(), Y(), Z(), IJK())"):
                c.transact(setup)
            cycle = ("Get(X(), Y(), Z())", "GoTo(X(300), Y(300), Z(100))",
                     "PtMeas(X(300), Y(300), Z(60), IJK(0, 0, 1))", "GoTo(X(310), Y(290), Z(100))")
            times = []
            warm = 0
            for i in range(commands):
                elapsed, lines = c.transact(cycle[i % len(cycle)])
                times.append(elapsed)
                if i + 1 == max(1, commands // 20):
                    warm = rss_kb(proc.pid)
            end = rss_kb(proc.pid)
            c.transact("EndSession()")
            log_bytes = os.path.getsize(log) if os.path.exists(log) else 0
        finally:
            proc.terminate()
            proc.wait(timeout=10)
    times.sort()
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))] * 1000.0
    print(f"ippdme soak: {commands} commands, response time p50 {pick(0.50):.3f} ms, p99 {pick(0.99):.3f} ms, "
          f"max {times[-1] * 1000.0:.3f} ms")
    print(f"ippdme soak: server resident memory after warm-up {warm} kB, at the end {end} kB "
          f"(growth {end - warm} kB); session log {log_bytes} bytes")
    if end - warm > max_growth_kb:
        raise SystemExit(f"ippdme soak: the server's memory grew by {end - warm} kB")


if __name__ == "__main__":
    main()
