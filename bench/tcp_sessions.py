#!/usr/bin/env python3
"""The session server of examples/tcp_sessions.c over loopback TCP, with
Nagle's algorithm and delayed ACKs left on (nothing sets TCP_NODELAY):

  answer   one client types `show running-config` N times, a whole line a
           segment; the server's write calls a command (/proc/PID/io
           syscw) and the time from the line sent to the prompt back
  stuck    one client asks for megabytes of output and never reads, while
           50 others each replay a scripted session: each must get exactly
           the text it gets alone; the 99th percentile of their answer
           times, the stuck client's notices and the server's count of what
           it discarded
  idle     1,000 clients connect and sit at the prompt: the server's
           resident memory a session, and its descriptors once they go
  telnet   with TELNET_SESSIONS=binary in the environment: `answer` and
           `idle` for the telnet server (raw sockets that never negotiate)
  ssh      with SSH_SESSIONS=binary: `answer` for the SSH server through
           one `ssh -T` client (its time included)

usage: bench/tcp_sessions.py TCP_SESSIONS_BINARY [-n COMMANDS]
  COMMAND=... in the environment sets the command `answer` times;
  with PLAIN=1 in the environment, only the answers, for servers without
  the -n option (an older build, to compare with); ONLY=idle: only the
  idle part of the TCP server (and what TELNET_SESSIONS, SSH_SESSIONS ask)
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

NOTICE = b"\r\n% Output discarded: the client is not reading\r\n"  # CR LF: a socket


def start(binary, sessions, extra=()):
    limit = [] if os.environ.get("PLAIN") else ["-n", str(sessions)]
    proc = subprocess.Popen([binary] + limit + ["0"] + list(extra),
                            stdout=subprocess.PIPE, text=True)
    port = int(proc.stdout.readline().split()[2])
    return proc, port


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port))
    read_until(sock, b"#")
    return sock


def read_until(sock, end, data=b""):
    while not data.endswith(end):
        chunk = sock.recv(65536)
        if not chunk:
            raise RuntimeError("server closed the connection")
        data += chunk
    return data


def proc_field(pid, name, field):
    with open(f"/proc/{pid}/{name}") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


def command(sock, line, prompt=b"#"):
    start = time.perf_counter()
    sock.sendall(line.encode() + b"\n")
    reply = read_until(sock, prompt)
    return reply, time.perf_counter() - start


# Telnet: WILL NAWS and a window of 80 by 1,000 rows, so that no
# --More-- stops a listing.
NAWS = b"\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x03\xe8\xff\xf0"


class SocketClient:
    """A raw TCP (or telnet) client: a line sent, read up to the prompt."""

    def __init__(self, port, hello=b""):
        self.sock = connect(port)
        if hello:
            self.sock.sendall(hello)

    def command(self, line):
        return command(self.sock, line)

    def close(self):
        self.sock.close()


class SshClient:
    """One `ssh -T` shell: no pty, so the listing never pages."""

    def __init__(self, port, keys):
        self.proc = subprocess.Popen(
            ["ssh", "-T", "-F", "/dev/null", "-p", str(port), "-i",
             f"{keys}/client_key", "-o", "IdentitiesOnly=yes",
             "-o", "StrictHostKeyChecking=no",
             "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
             "-o", "BatchMode=yes", "operator@127.0.0.1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.read_until(b"#")

    def read_until(self, end):
        data = b""
        while not data.endswith(end):
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("ssh ended")
            data += chunk
        return data

    def command(self, line):
        start = time.perf_counter()
        self.proc.stdin.write(line.encode() + b"\n")
        reply = self.read_until(b"#")
        return reply, time.perf_counter() - start

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def count_writes(pid, run):
    """The write calls of the server (write, send, writev, sendmsg: to the
    client's socket, and to a session's socket pair) while run runs,
    counted by strace, which the times are not measured under."""
    out = tempfile.NamedTemporaryFile(mode="r", suffix=".strace")
    tracer = subprocess.Popen(
        ["strace", "-f", "-c", "-o", out.name, "-e",
         "trace=write,sendto,sendmsg,writev", "-p", str(pid)],
        stderr=subprocess.DEVNULL)
    time.sleep(0.5)  # attached
    run()
    time.sleep(0.2)
    tracer.terminate()
    tracer.wait()
    calls = 0
    for row in out.read().splitlines():
        fields = row.split()
        if fields and fields[-1] in ("write", "sendto", "sendmsg", "writev"):
            calls += int(fields[3])
    out.close()
    return calls


def answer(binary, count, name="answer", client=SocketClient, extra=(),
           arg=None):
    proc, port = start(binary, 4, extra)
    sock = client(port) if arg is None else client(port, arg)
    line = os.environ.get("COMMAND", "show running-config")
    sock.command(line)  # warm
    writes = count_writes(proc.pid, lambda: [sock.command(line)
                                             for _ in range(50)]) / 50
    times = []
    reply = b""
    for _ in range(count):
        reply, took = sock.command(line)
        times.append(took)
    lines = reply.count(b"\n") - 2  # less the echo's and the blank line
    times.sort()
    print(f"{name}: {lines}-line listing, {writes:.2f} writes a "
          f"command, median {times[len(times) // 2] * 1e3:.3f} ms, "
          f"max {times[-1] * 1e3:.3f} ms ({count} commands, Nagle on)")
    sock.close()
    proc.terminate()
    proc.wait()


def ssh_keys():
    keys = tempfile.mkdtemp(prefix="cliparse-bench-")
    for name in ("host_key", "client_key"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "",
                        "-f", f"{keys}/{name}"], check=True)
    os.rename(f"{keys}/client_key.pub", f"{keys}/authorized_keys")
    return keys


SCRIPT = ["configure terminal", "hostname r{n}", "interface eth{n}",
          "mtu 150{m}", "show running-config", "end", "show version",
          "show running-config", "exit"]


def replay(port, n, results):
    sock = connect(port)
    got = b"router#"
    times = []
    for line in SCRIPT:
        text = line.format(n=n, m=n % 10)
        if text == "exit":
            sock.sendall(b"exit\n")
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                got += chunk
            break
        reply, took = command(sock, text)
        got += reply
        times.append(took)
    sock.close()
    results[n] = (got, times)


def stuck(binary, clients, commands):
    # The solo text of each script, from a server of its own.
    proc, port = start(binary, clients + 2)
    solo = {}
    for n in range(clients):
        replay(port, n, solo)
    proc.terminate()
    proc.wait()

    proc, port = start(binary, clients + 2)
    hog = socket.create_connection(("127.0.0.1", port))
    hog.sendall(b"show running-config\n" * commands)
    time.sleep(0.5)
    results = {}
    threads = [threading.Thread(target=replay, args=(port, n, results))
               for n in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    exact = sum(1 for n in range(clients) if results[n][0] == solo[n][0])
    times = sorted(t for n in range(clients) for t in results[n][1])
    p99 = times[int(len(times) * 0.99)]
    hog.settimeout(1.0)
    read = b""
    try:
        while True:
            chunk = hog.recv(1 << 20)
            if not chunk:
                break
            read += chunk
    except socket.timeout:
        pass
    hog.close()
    time.sleep(0.5)  # the server closes the session and counts
    proc.terminate()
    out, _ = proc.communicate()
    lost = re.search(r"(\d+) bytes of its output discarded", out)
    print(f"stuck: {len(read) / 1e6:.1f} MB read at last of "
          f"{commands} answers asked for, {read.count(NOTICE)} notices, "
          f"{lost.group(1) if lost else 0} bytes discarded; {exact} of "
          f"{clients} clients got exactly their solo text, answer p99 "
          f"{p99 * 1e3:.2f} ms, max {times[-1] * 1e3:.2f} ms")


def idle(binary, count, name="idle"):
    proc, port = start(binary, count)
    fds_before = len(os.listdir(f"/proc/{proc.pid}/fd"))
    rss_before = proc_field(proc.pid, "status", "VmRSS")
    socks = [connect(port) for _ in range(count)]
    rss = proc_field(proc.pid, "status", "VmRSS")
    for sock in socks:
        sock.close()
    time.sleep(0.5)
    fds_after = len(os.listdir(f"/proc/{proc.pid}/fd"))
    print(f"{name}: {count} sessions, {(rss - rss_before) * 1024 / count:.0f} "
          f"bytes each (resident: the example's records; the pager is made "
          f"at the first line and an idle session's output queue is freed); "
          f"descriptors {fds_before} before, "
          f"{fds_after} after they went")
    proc.terminate()
    proc.wait()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = sys.argv[1]
    count = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "-n" \
        else 200
    plain = os.environ.get("PLAIN")
    only = os.environ.get("ONLY", "")
    if not only:
        answer(binary, count)
        if not plain:
            stuck(binary, 50, 20000)
    if not plain and only in ("", "idle"):
        idle(binary, 1000)
    telnet = os.environ.get("TELNET_SESSIONS")
    if telnet:
        answer(telnet, count, "telnet answer", arg=NAWS)
        if not plain:
            idle(telnet, 1000, "telnet idle")
    ssh = os.environ.get("SSH_SESSIONS")
    if ssh:
        keys = ssh_keys()
        try:
            answer(ssh, count, "ssh answer", SshClient,
                   [f"{keys}/host_key", f"{keys}/authorized_keys"], keys)
        finally:
            shutil.rmtree(keys)


if __name__ == "__main__":
    main()
