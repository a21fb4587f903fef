"""The service under test: a configuration and a registered install in a
folder of the build tree, vorn-detectd started in the foreground on a socket
there, and stopped with SIGTERM (after which its socket and pid file must be
gone)."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED: " + what)


def equal(got, expected, what):
    check(got == expected, "%s: got %r, expected %r" % (what, got, expected))


def run_case(cases):
    """`PROGRAM CASE BUILD`: runs the case; exit 1 on a failure, 77 when it
    was skipped."""
    name, build = sys.argv[1], os.path.abspath(sys.argv[2])
    status = cases[name](build)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        sys.exit(1)
    if status == SKIP:
        sys.exit(SKIP)
    print("ok")


def free_tcp_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def register_install(store, install):
    """A registry store (VORN_REGISTRY_ROOT) whose Brelmont.exe key names
    `install`, as scripts/lib/scan_install.sh writes it; the module lower-cases
    the folder, so a folder with capitals is reached through a link."""
    if install.lower() != install:
        link = os.path.join("/tmp", "vorn-install-%d-%x" % (os.getuid(), abs(hash(install))))
        if os.path.islink(link):
            os.unlink(link)
        os.symlink(install, link)
        install = link
    key = os.path.join(store, "HKLM", "SOFTWARE", "Microsoft", "Windows", "CurrentVersion",
                       "App Paths", "Brelmont.exe")
    shutil.rmtree(store, ignore_errors=True)
    os.makedirs(key)
    value = "Z:" + install.replace("/", "\\")
    with open(os.path.join(key, "Path"), "wb") as out:
        out.write(value.encode("utf-16-le") + b"\0\0")


class Service:
    def __init__(self, build, name, extra="", tcp=False, own_install=False):
        """`own_install`: a copy of the build's install, which the case may
        change (its lists) without touching the other cases'."""
        self.build = build
        self.dir = tempfile.mkdtemp(prefix="daemon-%s-" % name, dir=os.path.join(build, "tests"))
        self.install = os.path.join(build, "install")
        if own_install:
            shutil.copytree(self.install, os.path.join(self.dir, "install"), symlinks=True)
            self.install = os.path.join(self.dir, "install")
        self.socket = os.path.join(self.dir, "vorn-detectd.sock")
        self.pid_file = os.path.join(self.dir, "vorn-detectd.pid")
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.port = free_tcp_port() if tcp else 0
        self.config = os.path.join(self.dir, "vorn-detectd.conf")
        with open(self.config, "w") as out:
            out.write("LocalSocket %s\nPidFile %s\nTemporaryDirectory %s\n"
                      "CommandReadTimeout 2\nReadTimeout 3\nIdleTimeout 2\nVornWorkers 4\n"
                      % (self.socket, self.pid_file, self.tmp))
            if tcp:
                out.write("TCPSocket %d\n" % self.port)
            out.write(extra)
        self.registry = os.path.join(self.dir, "registry")
        register_install(self.registry, self.install)
        self.process = None
        self.log = os.path.join(self.dir, "log")

    def program(self):
        return os.path.join(self.install, "vorn-detectd")

    def env(self):
        env = dict(os.environ)
        env["VORN_REGISTRY_ROOT"] = self.registry
        return env

    def start(self):
        self.process = subprocess.Popen([self.program(), "--config-file", self.config,
                                         "--foreground"], env=self.env(),
                                        stderr=open(self.log, "w"))
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("the service ended at its start: " + open(self.log).read())
            try:
                if self.ask(b"zPING\0") == b"PONG\0":
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        raise AssertionError("the service did not answer PING")

    def connect(self, tcp=False):
        if tcp:
            client = socket.create_connection(("127.0.0.1", self.port), timeout=20)
        else:
            client = socket.socket(socket.AF_UNIX)
            client.settimeout(20)
            client.connect(self.socket)
        return client

    def ask(self, request, tcp=False):
        """Sends `request`, ends the sending side, and reads to the close."""
        client = self.connect(tcp)
        try:
            client.sendall(request)
            client.shutdown(socket.SHUT_WR)
            return read_all(client)
        finally:
            client.close()

    def workers(self):
        """The pids of the service's worker processes."""
        return children(self.process.pid)

    def stop(self):
        if self.process is None:
            return
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=30)
        self.process = None
        assert status == 0, "the service ended with %d: %s" % (status, open(self.log).read())
        assert not os.path.exists(self.socket), "the socket is left behind"
        assert not os.path.exists(self.pid_file), "the pid file is left behind"

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        if self.process is not None and exc[0] is not None:
            self.process.kill()
            self.process.wait()
            self.process = None
            print(open(self.log).read())
            return False
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
        return False


def children(pid):
    """The pids of a process's children (those of each of its threads)."""
    pids = []
    task_dir = "/proc/%d/task" % pid
    for task in os.listdir(task_dir):
        try:
            pids += [int(child) for child in open(os.path.join(task_dir, task, "children")).read().split()]
        except OSError:
            pass
    return pids


def read_all(client):
    out = b""
    while True:
        try:
            data = client.recv(65536)
        except ConnectionResetError:
            break
        if not data:
            break
        out += data
    return out


def samples(build):
    return os.path.join(build, "samples")
