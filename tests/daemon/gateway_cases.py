"""vorn-detectd behind a mail gateway, end to end: `gateway_cases.py CASE
BUILD`. Debian's rspamd, its antivirus module configured for clamd
(`type = "clamav"`), started on a configuration of its own under the case's
folder and fed mails through `rspamc`. Exit 77: rspamd is not installed and
cannot be installed here (the reason is printed)."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zipfile
from email.message import EmailMessage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service import (FAILURES, SKIP, Service, check, equal, free_tcp_port,  # noqa: E402
                     run_case, samples)

def rspamd_available():
    """True when rspamd and rspamc are here. As root a missing package is
    installed with apt-get (scripts/lib/packages.sh lists it, so this is for
    a tree tested without scripts/test); the case skips, saying why, only
    when that cannot be done."""
    if shutil.which("rspamd") and shutil.which("rspamc"):
        return True
    if os.getuid() != 0 or shutil.which("apt-get") is None:
        print("SKIPPED: rspamd is not installed, and only root can install it: "
              "apt-get install rspamd (scripts/test does)")
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run = subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=120", "install", "-y",
                          "--no-install-recommends", "rspamd"], capture_output=True, text=True,
                         env=env, timeout=600)
    if run.returncode != 0 or not shutil.which("rspamc"):
        print("SKIPPED: rspamd is not installed and apt-get could not install it: " +
              (run.stdout[-600:] + run.stderr[-600:]).strip())
        return False
    return True


class Rspamd:
    """rspamd in the foreground with only its antivirus module, its pid,
    control socket, database and log in a folder of its own, its normal
    worker on a free port of 127.0.0.1."""

    def __init__(self, build, name, antivirus):
        self.dir = tempfile.mkdtemp(prefix="rspamd-%s-" % name, dir=os.path.join(build, "tests"))
        os.chmod(self.dir, 0o755)
        self.port = free_tcp_port()
        plugins = os.path.join(self.dir, "plugins")
        os.mkdir(plugins)
        # Only the antivirus plugin: the others would ask DNS and load maps.
        os.symlink("/usr/share/rspamd/plugins/antivirus.lua",
                   os.path.join(plugins, "antivirus.lua"))
        for sub in ("db", "run", "log", "local"):
            os.mkdir(os.path.join(self.dir, sub))
        # One top-level domain: the full list takes seconds to compile.
        tld = os.path.join(self.dir, "tld.dat")
        with open(tld, "w") as out:
            out.write("com\n")
        self.log = os.path.join(self.dir, "log", "rspamd.log")
        self.config = os.path.join(self.dir, "rspamd.conf")
        with open(self.config, "w") as out:
            out.write("""options {
  pidfile = "$RUNDIR/rspamd.pid";
  filters = "";
  url_tld = "%s";
  disable_hyperscan = true;
  hs_cache_dir = "$DBDIR/";
  cache_file = "$DBDIR/symbols.cache";
  stats_file = "$DBDIR/stats.ucl";
  history_file = "$DBDIR/rspamd.history";
  dynamic_conf = "$DBDIR/rspamd_dynamic";
  tempdir = "$DBDIR";
  control_socket = "$DBDIR/rspamd.sock mode=0600";
  dns { nameserver = ["127.0.0.1:1"]; timeout = 0.1s; retransmits = 1; }
}
modules { path = "%s"; }
logging {
  type = "file"; filename = "$LOGDIR/rspamd.log"; level = "info";
  # The module's retries on another server are debug lines.
  debug_modules = ["clamav"];
}
worker "normal" { bind_socket = "127.0.0.1:%d"; count = 1; mime = true; }
antivirus {
  clamav {
    type = "clamav";
    symbol = "CLAM_VIRUS";
    log_clean = true;
    %s
  }
}
""" % (tld, plugins, self.port, antivirus))
        self.process = None

    def start(self):
        command = ["rspamd", "--no-fork", "-c", self.config]
        for var in ("DBDIR=db", "RUNDIR=run", "LOGDIR=log", "LOCAL_CONFDIR=local"):
            name, sub = var.split("=")
            command += ["--var", "%s=%s" % (name, os.path.join(self.dir, sub))]
        if os.getuid() == 0:
            # Its workers as root: no user of its own needs to reach the
            # folders of the case.
            command.append("--insecure")
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.dir, "stderr"), "w"))
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("rspamd ended at its start: " + self.tail())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                time.sleep(0.05)
        raise AssertionError("rspamd did not listen: " + self.tail())

    def tail(self):
        text = ""
        for name in (os.path.join(self.dir, "stderr"), self.log):
            if os.path.exists(name):
                text += open(name, errors="replace").read()[-2000:]
        return text

    def symbols(self, mail):
        """rspamc's answer for `mail` (bytes): symbol -> its options."""
        path = os.path.join(self.dir, "mail.eml")
        with open(path, "wb") as out:
            out.write(mail)
        for _ in range(20):
            run = subprocess.run(["rspamc", "-j", "-h", "127.0.0.1:%d" % self.port, "-t", "20",
                                  "symbols", path], capture_output=True, text=True, timeout=60)
            if run.returncode == 0 and run.stdout.strip().startswith("{"):
                answer = json.loads(run.stdout)
                if "error" not in answer:
                    return {name: symbol.get("options", [])
                            for name, symbol in answer.get("symbols", {}).items()}
            time.sleep(0.1)  # the worker may still be starting
        raise AssertionError("rspamc: %s %s" % (run.stdout, run.stderr))

    def log_lines(self, text):
        if not os.path.exists(self.log):
            return 0
        return sum(1 for line in open(self.log, errors="replace") if text in line)

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=30)
            self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        if exc[0] is None and not FAILURES:
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print(self.tail())
        return False


def mail(subject, attachments):
    """A mail with a text part and `attachments` ((file name, bytes, type))."""
    message = EmailMessage()
    message["From"] = "sender@example.com"
    message["To"] = "rcpt@example.com"
    message["Subject"] = subject
    message["Message-ID"] = "<%s@example.com>" % subject.replace(" ", ".")
    message.set_content("Please find the %s attached.\n" % subject)
    for name, data, kind in attachments:
        main, sub = kind.split("/")
        message.add_attachment(data, maintype=main, subtype=sub, filename=name)
    return bytes(message)


def zipped(name, data, password=None, folder=None):
    """A zip of one member; with `password`, encrypted by Info-ZIP's zip
    (Python's zipfile cannot encrypt)."""
    if password is None:
        out = tempfile.SpooledTemporaryFile()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr(name, data)
        out.seek(0)
        return out.read()
    with open(os.path.join(folder, name), "wb") as member:
        member.write(data)
    packed = os.path.join(folder, "packed.zip")
    subprocess.run(["zip", "-q", "-P", password, packed, name], cwd=folder, check=True)
    with open(packed, "rb") as archive:
        return archive.read()


def sample(build, name):
    with open(os.path.join(samples(build), name), "rb") as data:
        return data.read()


CLEAN_LINE = "clamav: message or mime_part is clean"
FAILED_CALLBACK = "clamav.lua:138: bad argument #1 to 'find' (string expected, got nil)"


def case_rspamd(build):
    if not rspamd_available():
        return SKIP
    bound, clean = sample(build, "bound.exe"), sample(build, "clean.exe")
    with Service(build, "rspamd") as service:
        # rspamd connects as its workers' user: let it reach the socket.
        os.chmod(service.dir, 0o755)
        with Rspamd(build, "unix", 'servers = "%s";' % service.socket) as rspamd:
            # A bound program named as a document: the stream carries the
            # bytes only, and they show the second image.
            equal(rspamd.symbols(mail("invoice", [("invoice.pdf.exe", bound,
                                                   "application/octet-stream")])),
                  {"CLAM_VIRUS": ["Vorn.Disguise.BoundImage"]}, "a bound program as invoice.pdf.exe")
            # A zip holding a clean program named as a document: its member
            # has a name, which gives it away.
            equal(rspamd.symbols(mail("archive", [("invoice.zip", zipped("docs/invoice.pdf.exe",
                                                                          clean),
                                                   "application/zip")])),
                  {"CLAM_VIRUS": ["Vorn.Disguise.DecoyExtension"]}, "a zip holding invoice.pdf.exe")
            # A clean program: examined (rspamd logs the clean reply) and
            # no symbol.
            before = rspamd.log_lines(CLEAN_LINE)
            equal(rspamd.symbols(mail("setup", [("setup.exe", clean, "application/octet-stream")])),
                  {}, "a clean program")
            equal(rspamd.log_lines(CLEAN_LINE), before + 1, "the clean reply reached rspamd")

            # A zip whose member is encrypted cannot be examined: the service
            # says ERROR. rspamd 3.4's module reads only OK and FOUND: its
            # callback fails on the ERROR line and the mail gets no symbol at
            # all, which is what a clean one gets. The service's alerts below
            # are what makes rspamd hold such a mail.
            encrypted = zipped("setup.exe", clean, "secret", service.dir)
            failed = rspamd.log_lines(FAILED_CALLBACK)
            equal(rspamd.symbols(mail("sealed", [("sealed.zip", encrypted, "application/zip")])),
                  {}, "an encrypted zip, ERROR: rspamd sets nothing")
            equal(rspamd.log_lines(FAILED_CALLBACK), failed + 1,
                  "rspamd's callback failed on the ERROR reply")


def case_rspamd_alerts(build):
    """With AlertEncrypted, AlertExceedsMax and VornAlertNotExamined, what
    the service could not examine reaches rspamd as a Heuristics name, which
    its module turns into the encrypted and the fail symbols, and a pattern
    of the rule into a symbol of its own: never clean."""
    if not rspamd_available():
        return SKIP
    clean = sample(build, "clean.exe")
    extra = "AlertEncrypted yes\nAlertExceedsMax yes\nVornAlertNotExamined yes\nMaxFiles 2\n"
    # The service's own name for the rest gets a symbol of its own, for a
    # score or a forced action of the gateway's.
    rule = ('servers = "127.0.0.1:%d"; patterns { VORN_NOT_EXAMINED = '
            '"^Heuristics\\\\.Vorn\\\\.NotExamined\\\\."; }')
    with Service(build, "rspamd-alerts", extra, tcp=True) as service:
        with Rspamd(build, "alerts", rule % service.port) as rspamd:
            encrypted = zipped("setup.exe", clean, "secret", service.dir)
            equal(rspamd.symbols(mail("sealed", [("sealed.zip", encrypted, "application/zip")])),
                  {"CLAM_VIRUS_ENCRYPTED": ["File is encrypted: Heuristics.Encrypted.Zip"]},
                  "an encrypted zip with AlertEncrypted")
            many = tempfile.SpooledTemporaryFile()
            with zipfile.ZipFile(many, "w", zipfile.ZIP_DEFLATED) as archive:
                for n in range(3):
                    archive.writestr("setup%d.exe" % n, clean)
            many.seek(0)
            equal(rspamd.symbols(mail("many", [("many.zip", many.read(), "application/zip")])),
                  {"CLAM_VIRUS_FAIL": ["Limits Exceeded: Heuristics.Limits.Exceeded.MaxFiles"]},
                  "a zip past MaxFiles with AlertExceedsMax")
            # A zip cut short: damaged, not examined whole.
            many.seek(0)
            cut = many.read()
            cut = cut[:len(cut) // 2]
            equal(rspamd.symbols(mail("cut", [("cut.zip", cut, "application/zip")])),
                  {"VORN_NOT_EXAMINED": ["Heuristics.Vorn.NotExamined.Damaged"]},
                  "a zip cut short with VornAlertNotExamined")
            equal(rspamd.symbols(mail("setup", [("setup.exe", clean, "application/octet-stream")])),
                  {}, "a clean program beside them")


def case_rspamd_two(build):
    """Two services behind one rspamd (`servers = "a,b"`): with either one
    stopped, every mail still gets its verdict from the other, through
    rspamd's own retry on another server."""
    if not rspamd_available():
        return SKIP
    bound, clean = sample(build, "bound.exe"), sample(build, "clean.exe")
    mails = [
        (mail("invoice %d" % n, [("invoice.pdf.exe", bound, "application/octet-stream")]),
         {"CLAM_VIRUS": ["Vorn.Disguise.BoundImage"]}) for n in range(3)
    ] + [(mail("setup %d" % n, [("setup.exe", clean, "application/octet-stream")]), {})
         for n in range(3)]
    services = [Service(build, "two-%s" % name, tcp=True) for name in ("a", "b")]
    servers = ",".join("127.0.0.1:%d" % service.port for service in services)
    try:
        for service in services:
            service.start()
        for down in range(2):
            services[down].stop()
            up = services[1 - down]
            with Rspamd(build, "two", 'servers = "%s"; retransmits = 3;' % servers) as rspamd:
                for message, expected in mails:
                    equal(rspamd.symbols(message), expected,
                          "service %s stopped, %s" % ("ab"[down], message.split(b"Subject: ")[1]
                                                      .split(b"\n")[0].decode()))
                # rspamd took turns: it met the stopped one and went on to
                # the other.
                check(rspamd.log_lines("Connection refused; retry IP: 127.0.0.1") > 0,
                      "rspamd tried service %s and went on to the other" % "ab"[down])
            equal(up.ask(b"zPING\0"), b"PONG\0", "the other service answers")
            services[down].start()
    finally:
        for service in services:
            service.__exit__(None, None, None)


def exim_available():
    """Exim with its malware condition (exim4-daemon-heavy) and root, which
    -bmalware wants: it drops to Exim's own user, whom the case's spool
    folder is handed to."""
    exim = shutil.which("exim") or shutil.which("exim4")
    if exim is None:
        print("SKIPPED: Exim is not installed (Debian's package exim4-daemon-heavy)")
        return None
    if os.getuid() != 0:
        print("SKIPPED: exim -bmalware is for Exim's admin users: run as root")
        return None
    version = subprocess.run([exim, "-bV"], capture_output=True, text=True, timeout=30).stdout
    if not any(line.startswith("Malware:") and " clamd" in line for line in version.splitlines()):
        print("SKIPPED: this Exim has no malware condition (exim4-daemon-light): "
              "install exim4-daemon-heavy")
        return None
    return exim


def case_exim_two(build):
    """Two services in Exim's av_scanner list (`clamd:A : B`): with either
    one stopped, `exim -bmalware` gets its answer from the other. Exim hands
    over the whole file after a From line and headers of its own (so a zip's
    members are not seen: the bytes are no longer a zip), over TCP as
    zINSTREAM; an ERROR reply makes it defer, never pass."""
    exim = exim_available()
    if exim is None:
        return SKIP
    services = [Service(build, "exim-%s" % name, tcp=True) for name in ("a", "b")]
    folder = tempfile.mkdtemp(prefix="exim-", dir=os.path.join(build, "tests"))
    os.chmod(folder, 0o755)
    spool = os.path.join(folder, "spool")
    os.mkdir(spool)
    shutil.chown(spool, "Debian-exim", "Debian-exim")
    config = os.path.join(folder, "exim.conf")
    with open(config, "w") as out:
        out.write("spool_directory = %s\nlog_file_path = %s/%%slog\n"
                  "av_scanner = clamd:127.0.0.1 %d : 127.0.0.1 %d\n"
                  % (spool, spool, services[0].port, services[1].port))
    message = os.path.join(folder, "mail.zip")
    with open(message, "wb") as out:
        out.write(zipped("docs/invoice.pdf.exe", sample(build, "clean.exe")))

    def bmalware():
        run = subprocess.run([exim, "-C", config, "-bmalware", message], capture_output=True,
                             text=True, timeout=60)
        return run.returncode, run.stdout.strip()

    try:
        for service in services:
            service.start()
        for down in range(2):
            services[down].stop()
            for _ in range(8):
                equal(bmalware(), (0, "No malware found."),
                      "exim -bmalware with service %s stopped" % "ab"[down])
            services[down].start()
        # Exim picks one of the list at random: in sixteen runs it met a
        # stopped one and went on to the other.
        log = open(os.path.join(spool, "mainlog")).read()
        check("failed to connect" in log, "Exim met a stopped service: " + log[-500:])
        # A service that cannot take the file answers ERROR: Exim defers.
        services[1].stop()
        services[0].stop()
        small = Service(build, "exim-small", "StreamMaxLength 100\n", tcp=True)
        small.port = services[0].port
        with open(small.config, "a") as out:
            out.write("TCPSocket %d\n" % small.port)
        with small:
            status, said = bmalware()
            equal((status, said.startswith("Malware lookup returned non-okay/fail")), (1, True),
                  "exim -bmalware on an ERROR reply: " + said)
    finally:
        for service in services:
            service.__exit__(None, None, None)
    if not FAILURES:
        shutil.rmtree(folder, ignore_errors=True)


CASES = {
    "rspamd": case_rspamd,
    "rspamd_alerts": case_rspamd_alerts,
    "rspamd_two": case_rspamd_two,
    "exim_two": case_exim_two,
}

if __name__ == "__main__":
    run_case(CASES)
