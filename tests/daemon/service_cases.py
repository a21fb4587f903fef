"""vorn-detectd end to end: `service_cases.py CASE BUILD`. The protocol's
edges through a raw socket, sessions, scans that must never say OK for what
was not examined, the service's start and stop, and Debian's own clients
(clamdscan, python3-pyclamd). Exit 77: a client package is missing."""

import grp
import io
import os
import pwd
import re
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import threading
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service import SKIP, Service, check, equal, read_all, run_case, samples  # noqa: E402

def chunk(data):
    return struct.pack(">I", len(data)) + data


def fildes(service, fd, framing=b"z"):
    """FILDES as clamdscan sends it: the command, then one byte that carries
    the descriptor; the reply with the service's own number in fd[N] left out."""
    client = service.connect()
    try:
        client.sendall(framing + b"FILDES" + (b"\0" if framing == b"z" else b"\n"))
        socket.send_fds(client, [b"\0"], [fd])
        client.shutdown(socket.SHUT_WR)
        return re.sub(rb"^fd\[[0-9]+\]", b"fd[N]", read_all(client))
    finally:
        client.close()


def pong_after(service, what):
    equal(service.ask(b"zPING\0"), b"PONG\0", "PING answered after " + what)


def sent_then_closed(service, request, wait_close=10):
    """Sends `request` without ending the sending side; what comes back
    until the service closes, and whether it closed within `wait_close`."""
    client = service.connect()
    client.settimeout(wait_close)
    try:
        client.sendall(request)
        try:
            return read_all(client), True
        except socket.timeout:
            return b"", False
    finally:
        client.close()


def case_edges(build):
    extra = "StreamMaxLength 1K\nMaxThreads 4\nMaxQueue 16\n"
    with Service(build, "edges", extra, tcp=True) as service:
        # (what, request, reply), each on a fresh connection whose sending
        # side ends after the request.
        table = [
            ("z framing", b"zPING\0", b"PONG\0"),
            ("n framing", b"nPING\n", b"PONG\n"),
            ("n framing with a carriage return", b"nPING\r\n", b"PONG\n"),
            ("old style with a newline", b"PING\n", b"PONG\n"),
            ("old style without one", b"PING", b"PONG\n"),
            ("an unknown command", b"zFOO\0", b"UNKNOWN COMMAND\0"),
            ("a verb in small letters", b"nping\n", b"UNKNOWN COMMAND\n"),
            ("a prefixed verb in the old style", b"INSTREAM\n", b"UNKNOWN COMMAND\n"),
            ("END outside a session", b"zEND\0", b"UNKNOWN COMMAND\0"),
            ("a scan without its path", b"zSCAN\0", b"UNKNOWN COMMAND\0"),
            ("a relative path", b"zSCAN samples\0", b"samples: not-absolute ERROR\0"),
            ("a stream past StreamMaxLength",
             b"zINSTREAM\0" + chunk(b"a" * 600) + chunk(b"b" * 600) + chunk(b""),
             b"INSTREAM size limit exceeded. ERROR\0"),
            ("a length of 4 GiB - 1", b"zINSTREAM\0\xff\xff\xff\xff",
             b"INSTREAM size limit exceeded. ERROR\0"),
            ("a stream cut off inside a chunk", b"nINSTREAM\n\0\0\0\x64" + b"x" * 10,
             b"stream: stream-cut-off ERROR\n"),
            ("a stream cut off inside a length", b"zINSTREAM\0" + chunk(b"MZ") + b"\0\0",
             b"stream: stream-cut-off ERROR\0"),
            ("an empty stream", b"zINSTREAM\0" + chunk(b""), b"stream: OK\0"),
            ("FILDES without a descriptor", b"zFILDES\0",
             b"FILDES: didn't receive file descriptor. ERROR\0"),
            ("a command without its terminator", b"zPING", b""),
            ("a bare IDSESSION", b"IDSESSION\n", b"UNKNOWN COMMAND\n"),
        ]
        for what, request, reply in table:
            equal(service.ask(request), reply, what)
            pong_after(service, what)

        # FILDES of what is no regular file, and of a file past
        # StreamMaxLength (1K here): never copied without end.
        reading, writing = os.pipe()
        equal(fildes(service, reading), b"fd[N]: not-regular ERROR\0", "FILDES of a pipe")
        os.close(writing)
        os.close(reading)
        with open(os.path.join(samples(build), "bound.exe"), "rb") as big:
            check(os.fstat(big.fileno()).st_size > 1024, "bound.exe is past 1K")
            equal(fildes(service, big.fileno(), b"n"), b"fd[N]: too-large ERROR\n",
                  "FILDES past StreamMaxLength")
        pong_after(service, "FILDES")

        # A command split across packets.
        client = service.connect()
        for part in (b"zVER", b"SI", b"ON\0"):
            client.sendall(part)
            time.sleep(0.05)
        got = read_all(client)
        client.close()
        check(got.startswith(b"vorn-detectd ") and got.endswith(b"\0"), "a split command: %r" % got)
        pong_after(service, "a split command")

        # A line of 1 MiB: refused once it passes the longest command.
        client = service.connect()
        try:
            client.sendall(b"z" + b"A" * (1 << 20))
        except (BrokenPipeError, ConnectionResetError):
            pass
        got = read_all(client)
        client.close()
        equal(got, b"Command too long. ERROR\0", "a line of 1 MiB")
        pong_after(service, "a line of 1 MiB")

        # A client that connects and sends nothing, and one whose command
        # never ends: closed at CommandReadTimeout (2 s), without a reply.
        for what, request in (("nothing", b""), ("no terminator", b"nPING")):
            start = time.time()
            got, closed = sent_then_closed(service, request)
            check(closed and got == b"", "a client that sends %s is closed: %r" % (what, got))
            check(time.time() - start < 8, "closed at CommandReadTimeout: %s" % what)
            pong_after(service, "a client that sends " + what)

        # A stream that stops coming: closed at ReadTimeout (3 s) with why.
        got, closed = sent_then_closed(service, b"zINSTREAM\0" + struct.pack(">I", 10) + b"abc")
        check(closed, "a stalled stream is closed")
        equal(got, b"stream: read-timeout ERROR\0", "a stalled stream")

        # Over TCP: the same protocol, without SHUTDOWN and FILDES.
        equal(service.ask(b"nPING\n", tcp=True), b"PONG\n", "PING over TCP")
        equal(service.ask(b"zSHUTDOWN\0", tcp=True),
              b"SHUTDOWN is taken only on the local socket. ERROR\0", "SHUTDOWN over TCP")
        equal(service.ask(b"zFILDES\0\0", tcp=True),
              b"FILDES: didn't receive file descriptor. ERROR\0", "FILDES over TCP")
        pong_after(service, "SHUTDOWN over TCP")

        # 1000 connections at once, each answered, with 4 threads and a
        # queue of 16: the rest wait in the backlog.
        answers = []
        lock = threading.Lock()

        def one(index):
            try:
                reply = service.ask(b"zPING\0" if index % 2 else b"nPING\n")
            except OSError as error:
                reply = repr(error).encode()
            with lock:
                answers.append((index, reply))

        threads = [threading.Thread(target=one, args=(i,)) for i in range(1000)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        wrong = [(i, r) for i, r in answers if r != (b"PONG\0" if i % 2 else b"PONG\n")]
        equal(len(answers), 1000, "answers to 1000 connections")
        equal(wrong[:3], [], "wrong answers among 1000 connections")
        pong_after(service, "1000 connections")

        # No stream is left behind: the private folder is 0700 and empty.
        private = [os.path.join(service.tmp, name) for name in os.listdir(service.tmp)]
        equal(len(private), 1, "one private folder")
        equal(stat.S_IMODE(os.stat(private[0]).st_mode), 0o700, "the private folder's mode")
        # (The streams are made in the folders of "streams", one for each of
        # a few threads; beside them, the workers lay the members of
        # containers out in "members", a folder of each worker's, gone with
        # the worker.)
        equal(sorted(os.listdir(private[0])), ["members", "streams"], "the private folder")
        streams = os.path.join(private[0], "streams")
        equal([name for folder in os.listdir(streams)
               for name in os.listdir(os.path.join(streams, folder))], [],
              "streams left in the private folder")


def case_sessions(build):
    with Service(build, "sessions") as service:
        bound = os.path.join(samples(build), "bound.exe")
        got = service.ask(b"nIDSESSION\nnPING\nnSCAN " + bound.encode() + b"\nnINSTREAM\n" +
                          chunk(open(bound, "rb").read()) + chunk(b"") + b"nPING\nnEND\n")
        equal(got.decode(), "1: PONG\n2: %s: Vorn.Disguise.BoundImage FOUND\n"
              "3: stream: Vorn.Disguise.BoundImage FOUND\n4: PONG\n" % bound, "a session")
        with open(bound, "rb") as passed:
            equal(fildes(service, passed.fileno()), b"fd[N]: Vorn.Disguise.BoundImage FOUND\0",
                  "FILDES of a file")
        got = service.ask(b"zIDSESSION\0zPING\0zCONTSCAN /\0zPING\0")
        equal(got, b"1: PONG\0" + b"2: Command invalid inside IDSESSION. ERROR\0",
              "a command a session does not take ends it")
        got = service.ask(b"nIDSESSION\nnPING\nPING\n")
        equal(got, b"1: PONG\n2: Only nCMDS\\n and zCMDS\\0 are accepted inside IDSESSION. ERROR\n",
              "an old-style command in a session")
        got = service.ask(b"zIDSESSION\0zSTATS\0zEND\0").decode()
        check(got.startswith("1: POOLS: 1\n\nSTATE: VALID PRIMARY\nTHREADS: live ") and
              got.endswith("\nEND\0"), "STATS in a session: %r" % got)
        got = service.ask(b"zVERSIONCOMMANDS\0").decode()
        check(got.startswith("vorn-detectd 1.") and "| COMMANDS: SCAN " in got and
              " INSTREAM" in got and got.endswith("\0"), "VERSIONCOMMANDS: %r" % got)
        # An idle session closes at IdleTimeout (2 s).
        got, closed = sent_then_closed(service, b"zIDSESSION\0zPING\0")
        check(closed and got == b"1: PONG\0", "an idle session is closed: %r" % got)
        pong_after(service, "sessions")


def case_scans(build):
    with Service(build, "scans") as service:
        folder = os.path.join(service.dir, "files")
        os.makedirs(os.path.join(folder, "sub"))
        shutil.copy(os.path.join(samples(build), "clean.exe"), os.path.join(folder, "a.exe"))
        shutil.copy(os.path.join(samples(build), "bound.exe"),
                    os.path.join(folder, "sub", "report.doc.exe"))
        shutil.copy(os.path.join(samples(build), "clean.exe"), os.path.join(folder, "z.exe"))
        # A link is passed over, not followed, as the scanner walks.
        os.symlink(os.path.join(samples(build), "bound.exe"), os.path.join(folder, "link.exe"))
        two = os.path.join(folder, "sub", "report.doc.exe")
        clean = os.path.join(folder, "a.exe")
        f = folder
        table = [
            ("a clean file", b"zSCAN " + clean.encode() + b"\0", "%s: OK\0" % clean),
            ("two findings: the first by the order", b"zSCAN " + two.encode() + b"\0",
             "%s: Vorn.Disguise.DecoyExtension FOUND\0" % two),
            ("ALLMATCHSCAN lists them all", b"zALLMATCHSCAN " + two.encode() + b"\0",
             "%s: Vorn.Disguise.DecoyExtension FOUND\0%s: Vorn.Disguise.BoundImage FOUND\0"
             % (two, two)),
            ("CONTSCAN of a folder", b"zCONTSCAN " + f.encode() + b"\0",
             "%s: Vorn.Disguise.DecoyExtension FOUND\0" % two),
            ("MULTISCAN of a folder", b"zMULTISCAN " + f.encode() + b"\0",
             "%s: Vorn.Disguise.DecoyExtension FOUND\0" % two),
            ("a missing file", b"nSCAN " + f.encode() + b"/none\n",
             "%s/none: not-found ERROR\n" % f),
            ("a stream has no name: only its bytes", b"zINSTREAM\0" +
             chunk(open(two, "rb").read()) + chunk(b""),
             "stream: Vorn.Disguise.BoundImage FOUND\0"),
        ]
        for what, request, reply in table:
            equal(service.ask(request).decode(), reply, what)

        # Never OK unexamined: a folder with something that is not a regular
        # file gets its ERROR, and no "OK" for the folder.
        os.mkfifo(os.path.join(folder, "sub", "pipe"))
        got = service.ask(b"zCONTSCAN " + f.encode() + b"\0").decode()
        equal(got, "%s/sub/pipe: not-regular ERROR\0%s: Vorn.Disguise.DecoyExtension FOUND\0"
              % (f, two), "a folder with a pipe")
        os.unlink(two)
        got = service.ask(b"zCONTSCAN " + f.encode() + b"\0").decode()
        equal(got, "%s/sub/pipe: not-regular ERROR\0" % f, "errors and no OK")
        os.unlink(os.path.join(folder, "sub", "pipe"))
        equal(service.ask(b"zCONTSCAN " + f.encode() + b"\0").decode(), "%s: OK\0" % f,
              "a clean folder")

        # A file past the checks' sizes (sparse) is an ERROR, or with
        # AlertExceedsMax a Heuristics name (below).
        huge = os.path.join(service.dir, "huge.exe")
        shutil.copy(os.path.join(samples(build), "clean.exe"), huge)
        os.truncate(huge, 4 * 1024 * 1024 * 1024 + 4096)
        equal(service.ask(b"zSCAN " + huge.encode() + b"\0").decode(), "%s: too-large ERROR\0" % huge,
              "a file too large for the checks")

        # SCAN stops at the first file found; CONTSCAN goes on.
        got = service.ask(b"nSCAN " + samples(build).encode() + b"\n").decode().splitlines()
        equal(len(got), 1, "SCAN stops at the first: %r" % got)
        got = service.ask(b"nCONTSCAN " + samples(build).encode() + b"\n").decode().splitlines()
        equal(len(got), 9, "CONTSCAN of the samples: %r" % got)

        # Several connections at once share the one pool, each its own replies.
        results = {}

        def scan(index):
            results[index] = service.ask(b"nCONTSCAN " + samples(build).encode() + b"\n")

        threads = [threading.Thread(target=scan, args=(i,)) for i in range(16)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        equal(sorted(set(results.values())), [("\n".join(got) + "\n").encode()],
              "16 concurrent scans give the same replies")


def case_alerts(build):
    with Service(build, "alerts", "AlertExceedsMax yes\n") as service:
        huge = os.path.join(service.dir, "huge.exe")
        shutil.copy(os.path.join(samples(build), "clean.exe"), huge)
        os.truncate(huge, 4 * 1024 * 1024 * 1024 + 4096)
        equal(service.ask(b"zSCAN " + huge.encode() + b"\0").decode(),
              "%s: Heuristics.Limits.Exceeded.TooLarge FOUND\0" % huge, "AlertExceedsMax")
        missing = os.path.join(service.dir, "missing.exe")
        equal(service.ask(b"zSCAN " + missing.encode() + b"\0").decode(),
              "%s: not-found ERROR\0" % missing, "AlertExceedsMax leaves other errors")


def zip_of(members, password=None, folder=None):
    """A zip of `members` ((name, bytes)); with `password`, encrypted by
    Info-ZIP's zip, which Python's zipfile cannot do."""
    if password is None:
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data in members:
                archive.writestr(name, data)
        return out.getvalue()
    names = []
    for name, data in members:
        with open(os.path.join(folder, name), "wb") as member:
            member.write(data)
        names.append(name)
    subprocess.run(["zip", "-q", "-P", password, "sealed.zip"] + names, cwd=folder, check=True)
    with open(os.path.join(folder, "sealed.zip"), "rb") as archive:
        data = archive.read()
    os.unlink(os.path.join(folder, "sealed.zip"))
    return data


def case_containers(build):
    """The container keys through the socket: each limit and an encrypted
    member an ERROR by default, a Heuristics name with the alerts on; and
    ScanArchive no, under which a container is a file like any other."""
    with open(os.path.join(samples(build), "clean.exe"), "rb") as data:
        clean = data.read()
    folder = os.path.join(build, "tests")
    inner = zip_of([("setup.exe", clean)])
    # (what, the container, the limit's key and value, its reason, its name)
    table = [
        ("an encrypted member", zip_of([("setup.exe", clean)], "secret", folder), "", "encrypted",
         "Heuristics.Encrypted.Zip"),
        ("a zip inside a zip, one level allowed", zip_of([("inner.zip", inner)]),
         "MaxRecursion 1", "limit", "Heuristics.Limits.Exceeded.MaxRecursion"),
        ("three members, two allowed", zip_of([("%d.exe" % n, clean) for n in range(3)]),
         "MaxFiles 2", "limit", "Heuristics.Limits.Exceeded.MaxFiles"),
        ("a member past MaxFileSize", zip_of([("setup.exe", clean)]), "MaxFileSize 1K", "limit",
         "Heuristics.Limits.Exceeded.MaxFileSize"),
        ("members past MaxScanSize", zip_of([("%d.exe" % n, clean) for n in range(2)]),
         "MaxScanSize 2K", "limit", "Heuristics.Limits.Exceeded.MaxScanSize"),
    ]
    for what, container, key, reason, name in table:
        for alerts in ("", "AlertEncrypted yes\nAlertExceedsMax yes\n"):
            with Service(build, "containers", key + "\n" + alerts) as service:
                expected = (name + " FOUND") if alerts else (reason + " ERROR")
                equal(service.ask(b"zINSTREAM\0" + chunk(container) + chunk(b"")).decode(),
                      "stream: %s\0" % expected, "%s, %s" % (what, alerts or "no alerts"))
                # Within its limits the same container is clean.
                if key:
                    wider = Service(build, "containers", alerts)
                    with wider:
                        equal(wider.ask(b"zINSTREAM\0" + chunk(container) + chunk(b"")),
                              b"stream: OK\0", what + " within the default limits")
    # A zip cut short: damaged, an ERROR; found with VornAlertNotExamined,
    # which leaves the names of clamd's alerts to them.
    damaged = table[2][1][:len(table[2][1]) // 2]
    for extra, reply in (("", b"stream: damaged ERROR\0"),
                         ("VornAlertNotExamined yes\n",
                          b"stream: Heuristics.Vorn.NotExamined.Damaged FOUND\0")):
        with Service(build, "containers", extra) as service:
            equal(service.ask(b"zINSTREAM\0" + chunk(damaged) + chunk(b"")), reply,
                  "a zip cut short, " + (extra.strip() or "no alerts"))
    with Service(build, "containers",
                 "VornAlertNotExamined yes\nAlertExceedsMax yes\nMaxFiles 2\n") as service:
        equal(service.ask(b"zINSTREAM\0" + chunk(table[2][1]) + chunk(b"")),
              b"stream: Heuristics.Limits.Exceeded.MaxFiles FOUND\0",
              "AlertExceedsMax's name beside VornAlertNotExamined")
        missing = os.path.join(service.dir, "missing.exe")
        equal(service.ask(b"zSCAN " + missing.encode() + b"\0").decode(),
              "%s: not-found ERROR\0" % missing, "VornAlertNotExamined leaves a file not there")
    # Each alert answers its own cause only.
    with Service(build, "containers", "AlertEncrypted yes\nMaxFiles 2\n") as service:
        equal(service.ask(b"zINSTREAM\0" + chunk(table[2][1]) + chunk(b"")),
              b"stream: limit ERROR\0", "AlertEncrypted leaves a limit an error")
    # ScanArchive no: a zip holding a disguised program is its own bytes,
    # which show nothing; opened, its member is found.
    disguised = zip_of([("docs/invoice.pdf.exe", clean)])
    for key, reply in (("ScanArchive no", b"stream: OK\0"),
                       ("ScanArchive yes", b"stream: Vorn.Disguise.DecoyExtension FOUND\0")):
        with Service(build, "containers", key + "\n") as service:
            equal(service.ask(b"zINSTREAM\0" + chunk(disguised) + chunk(b"")), reply, key)
    # A bad value stops the start with its line.
    service = Service(build, "containers", "MaxScanTime 2m\n")
    run = subprocess.run([service.program(), "--config-file", service.config, "--foreground"],
                         env=service.env(), capture_output=True, text=True, timeout=30)
    equal(run.returncode, 3, "status of a bad MaxScanTime")
    line = len(open(service.config).read().splitlines())
    check(": line %d: MaxScanTime takes milliseconds from 1 to 86400000, not \"2m\"" % line
          in run.stderr, "the line of a bad MaxScanTime: %r" % run.stderr)
    shutil.rmtree(service.dir)


def case_lifecycle(build):
    # A bad value stops the start with its line.
    service = Service(build, "lifecycle", "MaxThreads many\n")
    run = subprocess.run([service.program(), "--config-file", service.config, "--foreground"],
                         env=service.env(), capture_output=True, text=True, timeout=30)
    equal(run.returncode, 3, "status of a bad configuration")
    line = len(open(service.config).read().splitlines())
    check(": line %d: MaxThreads takes a count from 1 to 1024, not \"many\"" % line in run.stderr,
          "the line of a bad value: %r" % run.stderr)
    shutil.rmtree(service.dir)

    # A stale socket from a crashed run is replaced; one that answers is not.
    service = Service(build, "lifecycle")
    stale = socket.socket(socket.AF_UNIX)
    stale.bind(service.socket)
    stale.close()
    with service:
        second = subprocess.run([service.program(), "--config-file", service.config,
                                 "--foreground"], env=service.env(), capture_output=True,
                                text=True, timeout=30)
        equal(second.returncode, 3, "a second service on the same socket")
        check("another service answers on it" in second.stderr, second.stderr)
        pong_after(service, "a second service was refused")
        equal(open(service.pid_file).read(), "%d\n" % service.process.pid, "the pid file")
    # (Leaving the block stopped it with SIGTERM: socket and pid file gone.)

    # In the background: the command returns once the workers started, the
    # pid file names the service, SIGTERM stops it.
    service = Service(build, "lifecycle")
    run = subprocess.run([service.program(), "--config-file", service.config], env=service.env(),
                         capture_output=True, text=True, timeout=30)
    equal(run.returncode, 0, "status of a start in the background: " + run.stderr)
    pid = int(open(service.pid_file).read())
    equal(service.ask(b"zPING\0"), b"PONG\0", "PING in the background")
    os.kill(pid, signal.SIGTERM)
    deadline = time.time() + 20
    while os.path.exists(service.pid_file) and time.time() < deadline:
        time.sleep(0.05)
    check(not os.path.exists(service.socket) and not os.path.exists(service.pid_file),
          "the socket and pid file after SIGTERM in the background")
    # A start that fails after the fork fails where it was started.
    with open(service.config, "a") as out:
        out.write("VornModule /nonexistent/libVornDetectFaker.so\n")
    run = subprocess.run([service.program(), "--config-file", service.config], env=service.env(),
                         capture_output=True, text=True, timeout=30)
    equal(run.returncode, 3, "status of a failed start in the background")
    check("cannot load the module /nonexistent/libVornDetectFaker.so" in run.stderr, run.stderr)
    shutil.rmtree(service.dir)

    # The socket's mode and group from the configuration; a group that does
    # not exist stops the start.
    # (A group other than the starter's own: any for root, else one it is in.)
    others = [g for g in os.getgroups() if g != os.getgid()]
    group = "daemon" if os.getuid() == 0 else (grp.getgrgid(others[0]).gr_name if others else "")
    service = Service(build, "lifecycle", "LocalSocketMode 660\n" +
                      ("LocalSocketGroup %s\n" % group if group else ""))
    with service:
        info = os.stat(service.socket)
        equal(stat.S_IMODE(info.st_mode), 0o660, "the socket's mode")
        if group:
            equal(info.st_gid, grp.getgrnam(group).gr_gid, "the socket's group")
    service = Service(build, "lifecycle", "LocalSocketGroup no-such-group-here\n")
    run = subprocess.run([service.program(), "--config-file", service.config, "--foreground"],
                         env=service.env(), capture_output=True, text=True, timeout=30)
    equal((run.returncode, run.stderr.strip()),
          (3, "vorn-detectd: LocalSocketGroup no-such-group-here: no such group"), "no such group")
    shutil.rmtree(service.dir)

    # User: the service and its workers run as that user (root can test it).
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        service = Service(build, "lifecycle", "User nobody\n")
        os.chmod(service.dir, 0o777)
        os.chmod(service.tmp, 0o777)
        with service:
            uids = [int(line.split()[1]) for pid in [service.process.pid] + service.workers()
                    for line in open("/proc/%d/status" % pid) if line.startswith("Uid:")]
            check(len(uids) >= 2 and set(uids) == {nobody.pw_uid}, "who runs it: %r" % uids)
            bound = os.path.join(samples(build), "bound.exe")
            equal(service.ask(b"zSCAN " + bound.encode() + b"\0").decode(),
                  "%s: Vorn.Disguise.BoundImage FOUND\0" % bound, "a scan as nobody")
        service = Service(build, "lifecycle", "User no-such-user-here\n")
        run = subprocess.run([service.program(), "--config-file", service.config, "--foreground"],
                             env=service.env(), capture_output=True, text=True, timeout=30)
        equal((run.returncode, run.stderr.strip()),
              (3, "vorn-detectd: User no-such-user-here: no such user"), "no such user")
        check(not os.path.exists(service.pid_file), "the pid file of a refused start")
        shutil.rmtree(service.dir)

    # Socket activation: the manager's socket, which the service leaves in
    # place at its stop (systemd-socket-activate starts it at the first
    # connection, with the socket as descriptor 3).
    activate = shutil.which("systemd-socket-activate")
    if activate:
        service = Service(build, "lifecycle")
        manager = subprocess.Popen([activate, "-l", service.socket,
                                    "-E", "VORN_REGISTRY_ROOT=" + service.registry,
                                    service.program(),
                                    "--config-file", service.config, "--foreground"],
                                   env=service.env(), stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while not os.path.exists(service.socket) and time.time() < deadline:
            time.sleep(0.05)
        equal(service.ask(b"zPING\0"), b"PONG\0", "PING on a socket passed by the manager")
        equal(service.ask(b"nPING\n"), b"PONG\n", "and again")
        manager.send_signal(signal.SIGTERM)
        equal(manager.wait(timeout=30), 0, "status of an activated service")
        check(os.path.exists(service.socket), "the manager's socket stays")
        shutil.rmtree(service.dir)

    # SHUTDOWN on the local socket stops it the same way.
    service = Service(build, "lifecycle").start()
    service.ask(b"zSHUTDOWN\0")
    equal(service.process.wait(timeout=30), 0, "status after SHUTDOWN")
    check(not os.path.exists(service.socket), "the socket after SHUTDOWN")
    service.process = None
    shutil.rmtree(service.dir)


def case_reload(build):
    # One worker, so that which lists it read is known.
    with Service(build, "reload", "VornWorkers 1\n", own_install=True) as service:
        target = os.path.join(service.dir, "x.zzz.exe")
        shutil.copy(os.path.join(samples(build), "clean.exe"), target)
        request = b"nSCAN " + target.encode() + b"\n"
        equal(service.ask(request).decode(), "%s: OK\n" % target, "before the list has .zzz")
        with open(os.path.join(service.install, "Kelda", "pim", "extlist.dat"), "w") as out:
            out.write(".zzz\n")
        equal(service.ask(request).decode(), "%s: OK\n" % target, "the worker keeps its list")
        equal(service.ask(b"zRELOAD\0"), b"RELOADING\0", "RELOAD")
        equal(service.ask(request).decode(), "%s: Vorn.Disguise.DecoyExtension FOUND\n" % target,
              "after RELOAD the new workers read the list")
        check(" RELOAD" in service.ask(b"zVERSIONCOMMANDS\0").decode(), "RELOAD is listed")


def case_faults(build):
    service = Service(build, "faults", "VornWorkers 4\n")
    log_file = os.path.join(service.dir, "vorn-detectd.log")
    with open(service.config, "a") as out:
        out.write("LogFile %s\n" % log_file)
    with service:
        # Workers killed under a scan: each file they were examining is an
        # ERROR (worker-failed), the scan never says OK for the folder then,
        # and the service goes on with new workers.
        folder = os.path.join(service.dir, "many")
        os.mkdir(folder)
        clean = os.path.join(samples(build), "clean.exe")
        for i in range(3000):
            shutil.copy(clean, os.path.join(folder, "f%04d.exe" % i))
        reply = {}

        def scan():
            reply["lines"] = service.ask(b"nCONTSCAN " + folder.encode() + b"\n").decode()

        scanning = threading.Thread(target=scan)
        scanning.start()
        killed = 0
        while scanning.is_alive() and killed < 20:
            for pid in service.workers():
                try:
                    os.kill(pid, 9)
                    killed += 1
                except ProcessLookupError:
                    pass
            time.sleep(0.005)
        scanning.join()
        lines = reply["lines"].splitlines()
        errors = [line for line in lines if line.endswith(" ERROR")]
        others = [line for line in lines if not line.endswith(" ERROR")]
        check(killed > 0, "no worker was killed")
        check(all(line.endswith(": worker-failed ERROR") for line in errors),
              "errors other than worker-failed: %r" % errors[:3])
        equal(others, [] if errors else ["%s: OK" % folder], "the end of the scan")
        print("%d workers killed, %d files lost with them" % (killed, len(errors)))
        pong_after(service, "workers were killed")
        equal(service.ask(b"nCONTSCAN " + folder.encode() + b"\n").decode(), "%s: OK\n" % folder,
              "new workers scan the folder")

        # SIGHUP reopens the log (after a rotation, say).
        os.rename(log_file, log_file + ".1")
        service.process.send_signal(signal.SIGHUP)
        deadline = time.time() + 10
        while not os.path.exists(log_file) and time.time() < deadline:
            time.sleep(0.05)
        check(os.path.exists(log_file) and "log reopened" in open(log_file).read(),
              "SIGHUP reopens the log")
        pong_after(service, "SIGHUP")
        service.stop()
        equal(open(log_file).read().splitlines()[-1].split(" -> ")[-1], "stopped",
              "the log's last line")


class CreationHolder:
    """Opens each file made in `folders` for writing as soon as it appears
    (inotify), holds it `hold` seconds and lets it go: what a worker process
    being started does with the service's descriptors, on purpose."""
    IN_CREATE = 0x100

    def __init__(self, folders, hold):
        import ctypes
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        self.watches = {self.libc.inotify_add_watch(self.fd, folder.encode(), self.IN_CREATE):
                        folder for folder in folders}
        self.hold = hold
        self.held = 0
        self.stopping = False
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        import select
        while not self.stopping:
            if not select.select([self.fd], [], [], 0.05)[0]:
                continue
            events = os.read(self.fd, 65536)
            at = 0
            while at < len(events):
                wd, _, _, size = struct.unpack_from("iIII", events, at)
                name = events[at + 16:at + 16 + size].rstrip(b"\0").decode()
                at += 16 + size
                try:
                    writer = os.open(os.path.join(self.watches[wd], name), os.O_WRONLY)
                except OSError:
                    continue
                self.held += 1
                time.sleep(self.hold)
                os.close(writer)

    def stop(self):
        self.stopping = True
        self.thread.join()
        os.close(self.fd)


def case_held(build):
    """A stream's private file that another process holds open for writing
    for a moment, as a worker being started does with the service's
    descriptors until its program runs, is examined once it is let go: OK,
    never a sharing ERROR."""
    with open(os.path.join(samples(build), "clean.exe"), "rb") as data:
        clean = data.read()
    with Service(build, "held") as service:
        private = [os.path.join(service.tmp, name) for name in os.listdir(service.tmp)][0]
        streams = os.path.join(private, "streams")
        holder = CreationHolder([os.path.join(streams, name) for name in os.listdir(streams)],
                                0.005)
        try:
            replies = [service.ask(b"zINSTREAM\0" + chunk(clean) + chunk(b"")) for _ in range(100)]
        finally:
            holder.stop()
        print("the holder held %d of 100 streams" % holder.held)
        check(holder.held > 0, "the holder held none of the streams")
        equal({reply: replies.count(reply) for reply in replies}, {b"stream: OK\0": 100},
              "the replies of streams held for a moment")


def case_units(build):
    install = os.path.join(build, "install")
    program = os.path.join(install, "vorn-detectd")
    run = subprocess.run([program, "--config-file", os.path.join(install, "vorn-detectd.conf"),
                          "--check-config"], capture_output=True, text=True, timeout=30)
    equal(run.returncode, 0, "the install's configuration: " + run.stderr)
    bad = os.path.join(build, "tests", "daemon-units-bad.conf")
    with open(bad, "w") as out:
        out.write("LocalSocket /tmp/x\nMaxQueue 0\n")
    run = subprocess.run([program, "--config-file", bad, "--check-config"], capture_output=True,
                         text=True, timeout=30)
    equal((run.returncode, run.stderr.strip()), (3, "vorn-detectd: %s: line 2: MaxQueue takes a "
                                                    "count from 1 to 65536, not \"0\"" % bad),
          "a bad configuration checked")
    os.unlink(bad)
    analyze = shutil.which("systemd-analyze")
    if analyze is None:
        print("systemd-analyze is not installed: the units are not verified")
        return SKIP
    units = [os.path.join(install, "systemd", name)
             for name in ("vorn-detectd.service", "vorn-detectd.socket")]
    run = subprocess.run([analyze, "verify"] + units, capture_output=True, text=True, timeout=60)
    equal((run.returncode, run.stderr), (0, ""), "systemd-analyze verify")


def case_package(build):
    """The Debian package CPack makes from the build, installed with apt-get,
    its service started from what it installed, then purged."""
    if os.getuid() != 0 or shutil.which("apt-get") is None or shutil.which("cpack") is None:
        print("the package test installs a package: it needs root, apt-get and cpack")
        return SKIP
    if subprocess.run(["dpkg-query", "-W", "vorn-detect"], capture_output=True).returncode == 0:
        print("a vorn-detect package is installed already: the test leaves it alone")
        return SKIP
    run = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake")], cwd=build,
                         capture_output=True, text=True, timeout=110)
    equal(run.returncode, 0, "cpack: " + run.stdout[-500:] + run.stderr[-500:])
    debs = [name for name in os.listdir(os.path.join(build, "package")) if name.endswith(".deb")]
    equal(len(debs), 1, "one package: %r" % debs)
    deb = os.path.join(build, "package", debs[0])
    apt = ["apt-get", "-o", "DPkg::Lock::Timeout=60", "-y", "--no-install-recommends"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run = subprocess.run(apt + ["install", deb], capture_output=True, text=True, env=env,
                         timeout=110)
    try:
        equal(run.returncode, 0, "apt-get install: " + run.stdout[-800:] + run.stderr[-800:])
        for path in ("/usr/bin/vorn-detect", "/usr/sbin/vorn-detectd",
                     "/etc/vorn-detect/vorn-detectd.conf", "/usr/share/man/man1/vorn-detect.1.gz",
                     "/usr/share/man/man8/vorn-detectd.8.gz",
                     "/usr/lib/systemd/system/vorn-detectd.service",
                     "/usr/lib/systemd/system/vorn-detectd.socket"):
            check(os.path.exists(path), path + " installed")
        # The scanner of the package finds its install through its store.
        scanner = subprocess.run(["/usr/bin/vorn-detect", "--format", "tsv",
                                  os.path.join(samples(build), "bound.exe"),
                                  os.path.join(samples(build), "document-icon.exe")],
                                 capture_output=True, text=True, timeout=60)
        equal((scanner.returncode, [line.split("\t")[0] for line in scanner.stdout.splitlines()]),
              (1, ["8", "2"]), "the package's scanner, icon module included")
        run = subprocess.run(["/usr/sbin/vorn-detectd", "--config-file",
                              "/etc/vorn-detect/vorn-detectd.conf", "--check-config"],
                             capture_output=True, text=True, timeout=30)
        equal(run.returncode, 0, "the package's configuration: " + run.stderr)
        # Its service, as its unit starts it, on a socket of the test's.
        service = Service(build, "package")
        service.install = "/usr/lib/vorn-detect"
        service.program = lambda: "/usr/sbin/vorn-detectd"
        service.env = lambda: dict(os.environ)
        with service:
            bound = os.path.join(samples(build), "bound.exe")
            equal(service.ask(b"zSCAN " + bound.encode() + b"\0").decode(),
                  "%s: Vorn.Disguise.BoundImage FOUND\0" % bound, "the package's service")
            icon = os.path.join(samples(build), "document-icon.exe")
            equal(service.ask(b"zSCAN " + icon.encode() + b"\0").decode(),
                  "%s: Vorn.Disguise.Icon FOUND\0" % icon, "the package's icon module")
        analyze = shutil.which("systemd-analyze")
        if analyze:
            run = subprocess.run([analyze, "verify", "/usr/lib/systemd/system/vorn-detectd.service",
                                  "/usr/lib/systemd/system/vorn-detectd.socket"],
                                 capture_output=True, text=True, timeout=60)
            equal((run.returncode, run.stderr), (0, ""), "the package's units")
    finally:
        purge = subprocess.run(apt + ["purge", "vorn-detect"], capture_output=True, text=True,
                               env=env, timeout=110)
        equal(purge.returncode, 0, "apt-get purge: " + purge.stderr[-500:])
        check(not os.path.exists("/usr/lib/vorn-detect"), "nothing left after the purge")


def clamd_conf(service):
    path = os.path.join(service.dir, "clamd.conf")
    with open(path, "w") as out:
        out.write("LocalSocket %s\n" % service.socket)
    return path


def case_clamdscan(build):
    if shutil.which("clamdscan") is None:
        print("clamdscan is not installed (Debian's package clamdscan)")
        return SKIP
    with Service(build, "clamdscan") as service:
        conf = clamd_conf(service)
        sample_dir = samples(build)

        def clamdscan(*args):
            run = subprocess.run(["clamdscan", "--config-file=" + conf, "--no-summary"] +
                                 list(args), capture_output=True, text=True, timeout=60)
            return run.returncode, sorted(run.stdout.splitlines())

        # The verdicts the scanner gives, by path.
        scanner = subprocess.run([os.path.join(service.install, "vorn-detect"), "--format", "tsv",
                                  sample_dir], env=service.env(), capture_output=True, text=True)
        # (Its tsv escapes what could reorder a line: \uXXXX.)
        # A member's record (its path holds "\\:") is part of its container's
        # one reply.
        flagged = sorted(re.sub(r"\\u([0-9a-f]{4})", lambda m: chr(int(m.group(1), 16)),
                                line.split("\t")[1])
                         for line in scanner.stdout.splitlines()
                         if line.split("\t")[0] != "0" and "\\:" not in line.split("\t")[1])
        equal(len(flagged), 9, "the scanner's flagged samples")
        status, lines = clamdscan(sample_dir)
        equal(status, 1, "clamdscan's status on the samples")
        equal(sorted(line.split(": ")[0] for line in lines), flagged,
              "clamdscan flags what the scanner flags")
        status, lines = clamdscan("--multiscan", sample_dir)
        equal((status, sorted(line.split(": ")[0] for line in lines)), (1, flagged),
              "clamdscan --multiscan")

        clean = os.path.join(sample_dir, "clean.exe")
        bound = os.path.join(sample_dir, "bound.exe")
        equal(clamdscan(clean), (0, [clean + ": OK"]), "clamdscan on a clean file")
        equal(clamdscan("--stream", clean), (0, [clean + ": OK"]), "clamdscan --stream, clean")
        equal(clamdscan("--stream", bound), (1, [bound + ": Vorn.Disguise.BoundImage FOUND"]),
              "clamdscan --stream, bound")
        equal(clamdscan("--fdpass", bound), (1, [bound + ": Vorn.Disguise.BoundImage FOUND"]),
              "clamdscan --fdpass, bound")
        status, lines = clamdscan("--fdpass", "--multiscan", sample_dir)
        equal(status, 1, "clamdscan --fdpass --multiscan")
        # Without names only the bytes speak: the icon, entry point and bound
        # image, and the zip's own bytes (no PE image, holding its member's
        # second one) named before what its members are found to be.
        equal([line.split(": ")[1] for line in lines],
              ["Vorn.Disguise.BoundImage FOUND", "Vorn.Disguise.Icon FOUND",
               "Vorn.Disguise.EntryPoint FOUND", "Vorn.Disguise.EntryPoint FOUND"],
              "--fdpass sees the bytes only")

        two = os.path.join(service.dir, "report.doc.exe")
        shutil.copy(bound, two)
        equal(clamdscan("--allmatch", two), (1, sorted([
            two + ": Vorn.Disguise.BoundImage FOUND", two + ": Vorn.Disguise.DecoyExtension FOUND"])),
            "clamdscan --allmatch")
        equal(clamdscan(two), (1, [two + ": Vorn.Disguise.DecoyExtension FOUND"]),
              "clamdscan names one")

        # A zip whose own bytes show nothing, holding a disguised program:
        # its one reply is what its member is found to be, by path and as a
        # stream, where only the member has a name.
        packed = os.path.join(service.dir, "mail.zip")
        with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(bound, "docs/invoice.pdf.exe")
        equal(clamdscan(packed), (1, [packed + ": Vorn.Disguise.DecoyExtension FOUND"]),
              "clamdscan of a zip holding a disguised program")
        equal(clamdscan("--stream", packed), (1, [packed + ": Vorn.Disguise.DecoyExtension FOUND"]),
              "clamdscan --stream of a zip holding a disguised program")

        fifo = os.path.join(service.dir, "pipe")
        os.mkfifo(fifo)
        status, lines = clamdscan(os.path.join(service.dir, "missing.exe"))
        equal(status, 2, "clamdscan's status on a missing file")
        pong_after(service, "clamdscan")


def case_pyclamd(build):
    try:
        import pyclamd
    except ImportError:
        print("pyclamd is not installed (Debian's package python3-pyclamd)")
        return SKIP
    with Service(build, "pyclamd", tcp=True) as service:
        bound = os.path.join(samples(build), "bound.exe")
        clean = os.path.join(samples(build), "clean.exe")
        for client in (pyclamd.ClamdUnixSocket(service.socket),
                       pyclamd.ClamdNetworkSocket("127.0.0.1", service.port)):
            what = type(client).__name__
            equal(client.ping(), True, what + " ping")
            check(client.version().startswith("vorn-detectd 1."), what + " version")
            equal(client.scan_file(clean), None, what + " a clean file")
            equal(client.scan_file(bound), {bound: ("FOUND", "Vorn.Disguise.BoundImage")},
                  what + " scan_file")
            equal(client.scan_stream(open(bound, "rb").read()),
                  {"stream": ("FOUND", "Vorn.Disguise.BoundImage")}, what + " scan_stream")
            equal(client.scan_stream(open(clean, "rb").read()), None, what + " a clean stream")
            found = client.contscan_file(samples(build))
            equal(len(found), 9, what + " contscan_file")
            equal(found.get(bound), ("FOUND", "Vorn.Disguise.BoundImage"), what + " contscan")
            equal(client.multiscan_file(samples(build)), found, what + " multiscan_file")
            missing = os.path.join(samples(build), "missing.exe")
            equal(client.scan_file(missing), {missing: ("ERROR", "not-found")},
                  what + " a missing file")
            check(client.stats().startswith("POOLS: 1"), what + " stats")


CASES = {
    "edges": case_edges,
    "sessions": case_sessions,
    "scans": case_scans,
    "lifecycle": case_lifecycle,
    "alerts": case_alerts,
    "containers": case_containers,
    "units": case_units,
    "package": case_package,
    "reload": case_reload,
    "faults": case_faults,
    "held": case_held,
    "clamdscan": case_clamdscan,
    "pyclamd": case_pyclamd,
}

if __name__ == "__main__":
    run_case(CASES)
