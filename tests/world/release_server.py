#!/usr/bin/python3
"""Local stand-ins for GitHub's release API and downloads and for NuGet's v3 API.

Two HTTP servers on 127.0.0.1 with ephemeral ports: the API server answers
/repos/<owner>/<name>/releases/latest and the NuGet flat-container, registration
and catalog documents; release downloads are redirected to the second server,
as GitHub redirects to its object storage. The tool archives are laid out like
the real ones and hold the test world's bridge stubs, so unpacked tools run.

Every path starts with /w/<scenario>/, which picks faults for that request
alone, so tests running at once never disturb each other. A scenario is "ok"
or a comma-separated list of <tool>-<fault> with <tool> one of git, cmake,
ninja, clang, python, project:
  api404 api500      the latest-release record (or NuGet index) fails
  noasset            the release has no asset that fits
  nodigest           no digest published (null; NuGet: a catalog leaf without packageHash)
  wrongdigest        a digest of other bytes
  prerelease         NuGet lists only pre-releases of 3.12
  404 500            the archive download fails with that status
  503once            the first request for the archive answers 503, later ones serve it
  break60 stall60    the first request for the archive breaks (or stalls: sends nothing more
                     while the client waits) after 60% of the body; later ones serve it
  noheaders          the archive request is never answered, not even with headers
  apinoheaders apistall60 api503once
                     the same faults for the latest-release record (or NuGet index): no
                     answer at all; the first request stalls at 60%; the first answers 503
  apiloop            the latest-release record answers 301 with a Location of itself, as a
                     repository renamed in a circle would
  ratelimit          the latest-release record answers 403 as GitHub does when its hourly
                     limit is used up (x-ratelimit-remaining: 0 and the reset time)
  retryafter         the record answers 429 with a retry-after of 90 seconds
  bigvalue           the release record holds a 20 KB text and a 20 KB asset label
  apihuge            the record goes on for 65 MiB without a Content-Length
  apihugelength      the record announces a Content-Length of 100 MiB
  overlong           the archive is followed by 1 MiB more than its Content-Length says
  corrupt            the archive (and the digest published for it) is a zip cut off after its
                     first kilobyte: tar can't unpack it
  catalog500 registration500
                     (python) the catalog leaf or the registration leaf answers 500
  nolength           the archive comes without Content-Length
  break              the connection ends halfway through the archive
  nolengthbreak      no Content-Length, and the connection is reset halfway
  cutonce            the first request for the archive comes without Content-Length (but with
                     its ETag) and the connection closes in order after 60% of it, so that the
                     body looks whole; later ones serve it, and a Range, as usual
  trickle            the archive comes 1 KiB every 50 ms (for cancelling)
  html               an HTML page instead of the archive
  deep               (git) the executable lies four folders down
  badtag             the project's latest release has the tag "--help"
Two words pace the archive bodies (k, m and g are 10^3, 10^6 and 10^9 bytes a second):
  rate=20m           each connection sends at most this many bytes a second
  link=12.5m         all connections of the scenario together send at most this many, as one
                     link shared by every download of a setup
Any other word (for example "id-resume1") changes nothing but makes the scenario a test's own,
so that "the first request" means that test's first.

Archives are served with a strong ETag and a Last-Modified date, and answer a Range with
If-Range like GitHub's storage: 206 when the validator matches, the whole body otherwise.
Every request (its server, scenario, path and headers) and every answer's status and headers
are appended as JSON lines to STATE_DIR/requests.jsonl, so tests can see what arrived; so is the
moment an archive's body was sent whole (kind "sent", with the tool and a Unix time); requests
carry the Unix time they came at too.

  release_server.py start STATE_DIR WORLD_BIN [--archives DIR]   # background; writes STATE_DIR/ports
  release_server.py stop STATE_DIR
  release_server.py serve STATE_DIR WORLD_BIN [--archives DIR]   # foreground

--archives DIR serves the tools' own archives from DIR/git.zip, cmake.zip, ninja.zip, clang.zip and
python.nupkg (bench/tool_archives.py makes them at the real releases' sizes) in place of the small
ones made from WORLD_BIN; decoys, faults and the rest stay as they are.
"""
import base64
import fcntl
import hashlib
import io
import json
import os
import select
import signal
import socket
import struct
import sys
import threading
import time
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LIFETIME = 3 * 3600  # the server never outlives a test run by much
TRICKLE_LIMIT = 120  # seconds a trickle may last at most
HOLD_LIMIT = 90  # seconds a request that gets no answer (or no more of it) is held at most
LAST_MODIFIED = "Tue, 17 Dec 2024 12:00:00 GMT"
BIG = "".join("%05d lines of release notes. " % i for i in range(700))[:20000]

TOOLS = {
    "git-for-windows/git": "git",
    "Kitware/CMake": "cmake",
    "ninja-build/ninja": "ninja",
    "narvelle/gravelorn-ashvane": "project",
}
PYTHON_VERSIONS = ["3.11.9", "3.12.0", "3.12.10", "3.12.9", "3.12.0-rc1", "3.13.0"]
PYTHON_PRE = ["3.11.9", "3.12.0-a1", "3.12.0b1", "3.12.0-rc1", "3.13.0"]
PYTHON = "3.12.10"


def stub(world_bin, name):
    path = os.path.join(world_bin, name)
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return f.read()
    return b"MZ placeholder for " + name.encode()


def make_zip(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 12, 17, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, content)
    return data.getvalue()


def make_assets(world_bin, deep=False):
    """{tool: [(asset name, bytes)]}, the matching asset among decoys as in the real releases."""
    def exe(name):
        return stub(world_bin, name)

    readme = b"Test world copy\n"
    # Enough incompressible bulk that a download shows a few percent steps.
    bulk = hashlib.shake_256(b"gravelorn").digest(3 << 20)
    git_top = "a/b/c/d/" if deep else ""
    git = make_zip([
        (git_top + "cmd/git.exe", exe("git.exe")),
        ("mingw64/libexec/git-core/git.exe", exe("git.exe")),
        ("mingw64/share/git/bulk.bin", bulk),
        ("etc/gitconfig", b"[core]\n\tautocrlf = false\n"),
        ("README.portable", readme),
    ]) if not deep else make_zip([("a/b/c/d/git.exe", exe("git.exe")), ("README.portable", readme)])
    cmake_dir = "cmake-3.31.2-windows-x86_64/"
    cmake = make_zip([
        (cmake_dir + "bin/cmake.exe", exe("cmake.exe")),
        (cmake_dir + "bin/ctest.exe", b"MZ not used"),
        (cmake_dir + "share/cmake-3.31/Modules/bulk.bin", bulk[: 1 << 20]),
        (cmake_dir + "doc/cmake-3.31/README", readme),
    ])
    ninja = make_zip([("ninja.exe", exe("ninja.exe"))])
    llvm_dir = "llvm-mingw-20241217-ucrt-x86_64/"
    clang = make_zip([
        (llvm_dir + "bin/clang++.exe", exe("clang++.exe")),
        (llvm_dir + "bin/clang.exe", exe("clang++.exe")),
        (llvm_dir + "lib/bulk.bin", bulk[: 2 << 20]),
        (llvm_dir + "README.md", readme),
    ])
    python = make_zip([
        ("_rels/.rels", b"<Relationships/>"),
        ("python.nuspec", b"<package><metadata><id>python</id><version>3.12.10</version></metadata></package>"),
        ("tools/python.exe", exe("python.exe")),
        ("tools/Lib/os.py", b"# stand-in\n"),
        ("[Content_Types].xml", b"<Types/>"),
    ])
    decoy = make_zip([("decoy.txt", b"not this one\n")])
    return {
        "git": [("MinGit-2.47.1-busybox-64-bit.zip", decoy), ("Git-2.47.1-64-bit.exe", b"MZ installer"),
                ("MinGit-2.47.1-64-bit.zip", git), ("MinGit-2.47.1-32-bit.zip", decoy)],
        "cmake": [("cmake-3.31.2-windows-x86_64.msi", b"msi"), ("cmake-3.31.2-windows-x86_64.zip", cmake),
                  ("cmake-3.31.2-linux-x86_64.tar.gz", decoy)],
        "ninja": [("ninja-linux.zip", decoy), ("ninja-winarm64.zip", decoy), ("ninja-win.zip", ninja)],
        "clang": [("llvm-mingw-20241217-msvcrt-x86_64.zip", decoy),
                  ("llvm-mingw-20241217-ucrt-aarch64.zip", decoy),
                  ("llvm-mingw-20241217-ucrt-x86_64.zip", clang)],
        "python": [("python.%s.nupkg" % PYTHON, python)],
        "project": [],
    }


# The matching asset of each tool and the file of --archives DIR that stands in for it.
ARCHIVE_FILES = {
    "git": ("MinGit-2.47.1-64-bit.zip", "git.zip"),
    "cmake": ("cmake-3.31.2-windows-x86_64.zip", "cmake.zip"),
    "ninja": ("ninja-win.zip", "ninja.zip"),
    "clang": ("llvm-mingw-20241217-ucrt-x86_64.zip", "clang.zip"),
    "python": ("python.%s.nupkg" % PYTHON, "python.nupkg"),
}


def with_archives(assets, folder):
    """The assets with each tool's matching archive read from folder."""
    replaced = {}
    for tool, entries in assets.items():
        if tool not in ARCHIVE_FILES:
            replaced[tool] = entries
            continue
        asset, file = ARCHIVE_FILES[tool]
        with open(os.path.join(folder, file), "rb") as f:
            content = f.read()
        replaced[tool] = [(name, content if name == asset else data) for name, data in entries]
    return replaced


TAGS = {"git": "v2.47.1.windows.1", "cmake": "v3.31.2", "ninja": "v1.12.1", "clang": "20241217",
        "project": "v1.0.3"}


class World:
    def __init__(self, world_bin, state, archives=None):
        self.assets = make_assets(world_bin)
        if archives:
            self.assets = with_archives(self.assets, archives)
        self.deep_assets = make_assets(world_bin, deep=True)
        self.api_port = 0
        self.download_port = 0
        self.lock = threading.Lock()
        self.seen = {}
        self.links = {}
        self.log = open(os.path.join(state, "requests.jsonl"), "w")
        # The digests of the archives served as they are, made once: hashing a large archive for
        # every record and every ETag would hold up each request.
        self.digests = {}
        for entries in (self.assets, self.deep_assets):
            for tool_entries in entries.values():
                for _, content in tool_entries:
                    self.digests[id(content)] = (content, hashlib.sha256(content).hexdigest(),
                                                 hashlib.sha512(content).digest())

    def sha256(self, content):
        known = self.digests.get(id(content))
        return known[1] if known and known[0] is content else hashlib.sha256(content).hexdigest()

    def sha512(self, content):
        known = self.digests.get(id(content))
        return known[2] if known and known[0] is content else hashlib.sha512(content).digest()

    def link(self, scenario, rate):
        """The pace shared by every connection of a scenario."""
        with self.lock:
            if scenario not in self.links:
                self.links[scenario] = Pace(rate)
            return self.links[scenario]

    def count(self, key):
        """How many requests for this key came before this one."""
        with self.lock:
            n = self.seen.get(key, 0)
            self.seen[key] = n + 1
            return n

    def record(self, entry):
        with self.lock:
            self.log.write(json.dumps(entry) + "\n")
            self.log.flush()

    def asset_list(self, faults):
        assets = self.deep_assets if "git-deep" in faults else self.assets
        corrupt = {f[:-len("-corrupt")] for f in faults if f.endswith("-corrupt")}
        if not corrupt:
            return assets
        return {tool: [(name, content[:1024] if tool in corrupt else content) for name, content in entries]
                for tool, entries in assets.items()}


UNITS = {"": 1, "k": 1e3, "m": 1e6, "g": 1e9}


def rate_of(faults, word):
    """Bytes a second of a word such as rate=20m, or None."""
    for fault in faults:
        if fault.startswith(word + "="):
            value = fault[len(word) + 1:].lower()
            unit = value[-1:] if value[-1:] in UNITS else ""
            try:
                rate = float(value[:len(value) - len(unit)]) * UNITS[unit]
            except ValueError:
                return None
            return rate if rate > 0 else None
    return None


class Pace:
    """Sends at most `rate` bytes a second through whoever takes its turns. A turn begins no
    earlier than the end of the one before, so that a pause earns no burst after it; a little
    slack lets a thread that woke late catch up rather than lose the time."""
    SLACK = 0.05

    def __init__(self, rate):
        self.rate = rate
        self.free = 0.0
        self.lock = threading.Lock()

    def turn(self, size):
        """Waits for the turn of `size` bytes."""
        with self.lock:
            now = time.monotonic()
            start = max(self.free, now - self.SLACK)
            self.free = start + size / self.rate
        if start > now:
            time.sleep(start - now)


PACE_CHUNK = 64 * 1024


def parse(path):
    """'/w/<scenario>/rest' -> (faults, '/rest')."""
    parts = path.split("?", 1)[0].split("/", 3)
    if len(parts) < 4 or parts[1] != "w":
        return None, path
    faults = set(parts[2].split(",")) - {"ok", ""}
    return faults, "/" + parts[3]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ReleaseWorld/1"

    def log_message(self, *args):
        pass

    @property
    def world(self):
        return self.server.world

    def send_body(self, status, body, content_type="application/json", length=True):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, value, status=200):
        self.send_body(status, json.dumps(value, indent=2).encode())

    def not_found(self):
        self.send_json({"message": "Not Found", "documentation_url": "https://docs.example/rest"}, 404)

    def do_GET(self):
        faults, rest = parse(self.path)
        self.scenario = self.path.split("/", 3)[2] if faults is not None else ""
        self.sent = []
        self.world.record({"kind": "request", "server": self.server.name, "scenario": self.scenario,
                           "path": self.path, "headers": dict(self.headers.items()), "time": time.time()})
        if faults is None:
            return self.not_found()
        self.faults = faults
        try:
            self.route(rest)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def send_response(self, code, message=None):
        self.status = code
        super().send_response(code, message)

    def send_header(self, keyword, value):
        self.sent.append((keyword, value))
        super().send_header(keyword, value)

    def end_headers(self):
        self.world.record({"kind": "answer", "server": self.server.name, "scenario": self.scenario,
                           "path": self.path, "status": self.status, "headers": dict(self.sent)})
        super().end_headers()

    def first(self):
        """Whether this is the first request of its scenario for this path."""
        return self.world.count((self.scenario, self.path)) == 0

    def hold(self, seconds=HOLD_LIMIT):
        """Sends nothing more until the client leaves, or for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.connection], [], [], 0.2)
            if ready:
                try:
                    if not self.connection.recv(1, socket.MSG_PEEK):
                        break
                except OSError:
                    break
                time.sleep(0.2)
        self.close_connection = True

    def fault(self, tool, name):
        return "%s-%s" % (tool, name) in self.faults

    def write_body(self, body):
        """Writes an archive's bytes at the pace of the scenario's rate and link words."""
        rate, link = rate_of(self.faults, "rate"), rate_of(self.faults, "link")
        if rate is None and link is None:
            return self.wfile.write(body)
        own = Pace(rate) if rate else None
        shared = self.world.link(self.scenario, link) if link else None
        view = memoryview(body)
        for at in range(0, len(view), PACE_CHUNK):
            piece = view[at:at + PACE_CHUNK]
            if own:
                own.turn(len(piece))
            if shared:
                shared.turn(len(piece))
            self.wfile.write(piece)


class ApiHandler(Handler):
    def route(self, rest):
        parts = rest.split("/")
        if len(parts) == 6 and parts[1] == "repos" and parts[4:] == ["releases", "latest"]:
            return self.latest_release(parts[2] + "/" + parts[3])
        if rest == "/v3-flatcontainer/python/index.json":
            return self.python_index()
        if rest.startswith("/v3-flatcontainer/python/"):
            return self.python_package(rest)
        if rest.startswith("/v3/registration5-semver1/python/"):
            return self.python_registration(rest)
        if rest.startswith("/v3/catalog0/data/"):
            return self.python_catalog(rest)
        if rest.startswith("/download/"):
            return self.redirect_download(rest)
        self.not_found()

    def tool_of(self, repository):
        if repository in TOOLS:
            return TOOLS[repository]
        if repository.endswith("/llvm-mingw"):
            return "clang"
        return None

    def base(self):
        return "http://127.0.0.1:%d/w/%s" % (self.world.api_port, self.scenario)

    def api_fault(self, tool):
        """Answers a lookup's fault; True when it was one."""
        if self.fault(tool, "api404"):
            self.not_found()
        elif self.fault(tool, "api500"):
            self.send_json({"message": "Server Error"}, 500)
        elif self.fault(tool, "apinoheaders"):
            self.hold()
        elif self.fault(tool, "api503once") and self.first():
            self.send_json({"message": "Service Unavailable"}, 503)
        elif self.fault(tool, "apihuge"):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b'{"assets": [')
            block = b" " * (1 << 20)
            for _ in range(65):
                self.wfile.write(block)
            self.wfile.write(b"]}")
            self.close_connection = True
        elif self.fault(tool, "apihugelength"):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(100 << 20))
            self.end_headers()
            self.wfile.write(b'{"assets": [')
            self.hold(5)
        elif self.fault(tool, "apiloop"):
            body = json.dumps({"message": "Moved Permanently", "url": self.base() + "/" + self.path.split("/", 3)[3]})
            self.send_response(301)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Location", self.path)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body.encode())
        elif self.fault(tool, "ratelimit"):
            self.rate_limited()
        elif self.fault(tool, "retryafter"):
            self.send_response(429)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("retry-after", "90")
            body = json.dumps({"message": "You have exceeded a secondary rate limit. Please wait a few minutes "
                               "before you try again.", "documentation_url": "https://docs.github.example/rest"})
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body.encode())
        else:
            return False
        return True

    def rate_limited(self):
        token = self.headers.get("Authorization", "").startswith("Bearer ")
        limit = 5000 if token else 60
        who = "user ID 1" if token else self.client_address[0]
        body = json.dumps({
            "message": "API rate limit exceeded for %s. (But here's the good news: Authenticated requests get a "
                       "higher rate limit. Check out the documentation for more details.)" % who,
            "documentation_url": "https://docs.github.example/rest/overview/rate-limits-for-the-rest-api"}).encode()
        self.send_response(403)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("x-ratelimit-limit", str(limit))
        self.send_header("x-ratelimit-remaining", "0")
        self.send_header("x-ratelimit-reset", str(int(time.time()) + 1800))
        self.send_header("x-ratelimit-used", str(limit))
        self.send_header("x-ratelimit-resource", "core")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_record(self, tool, value):
        body = json.dumps(value, indent=2).encode()
        if self.fault(tool, "apistall60") and self.first():
            self.send_response(200)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) * 6 // 10])
            self.wfile.flush()
            return self.hold()
        self.send_body(200, body)

    def latest_release(self, repository):
        tool = self.tool_of(repository)
        if tool is None:
            return self.not_found()
        if self.api_fault(tool):
            return
        assets = [] if self.fault(tool, "noasset") else self.world.asset_list(self.faults)[tool]
        tag = "--help" if self.fault(tool, "badtag") else TAGS[tool]
        self.send_record(tool, self.release(repository, tool, tag, assets))

    def release(self, repository, tool, tag, assets):
        api = "https://api.github.example/repos/" + repository
        entries = []
        for index, (name, content) in enumerate(assets):
            digest = "sha256:" + self.world.sha256(content)
            if self.fault(tool, "nodigest"):
                digest = None
            elif self.fault(tool, "wrongdigest"):
                digest = "sha256:" + hashlib.sha256(content + b"changed").hexdigest()
            entries.append({
                "url": "%s/releases/assets/%d" % (api, 1000 + index),
                "id": 1000 + index,
                "node_id": "RA_kwDOtest%d" % index,
                "name": name,
                "label": BIG if self.fault(tool, "bigvalue") else "",
                "uploader": {"login": "release-bot", "id": 7, "type": "Bot"},
                "content_type": "application/zip",
                "state": "uploaded",
                "size": len(content),
                "digest": digest,
                "download_count": 12345 + index,
                "created_at": "2024-12-17T12:00:00Z",
                "updated_at": "2024-12-17T12:00:00Z",
                "browser_download_url": "%s/download/%s/%s" % (self.base(), tool, name),
            })
        return {
            "url": api + "/releases/1",
            "assets_url": api + "/releases/1/assets",
            "html_url": "https://github.example/%s/releases/tag/%s" % (repository, tag),
            "id": 1,
            "author": {"login": "maintainer", "id": 1, "type": "User"},
            "node_id": "RE_kwDOtest",
            "tag_name": tag,
            "target_commitish": "main",
            "name": tag,
            "draft": False,
            "prerelease": False,
            "created_at": "2024-12-17T12:00:00Z",
            "published_at": "2024-12-17T12:00:00Z",
            "assets": entries,
            "tarball_url": api + "/tarball/" + tag,
            "zipball_url": api + "/zipball/" + tag,
            "body": ("Changes in this release:\n* \"quoted\" notes, {braces} and a browser_download_url word" +
                     (BIG if self.fault(tool, "bigvalue") else "")),
        }

    def redirect_download(self, rest):
        target = "http://127.0.0.1:%d/w/%s/objects%s" % (self.world.download_port, self.scenario,
                                                        rest[len("/download"):])
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def python_index(self):
        if self.api_fault("python"):
            return
        versions = PYTHON_PRE if self.fault("python", "prerelease") else PYTHON_VERSIONS
        self.send_record("python", {"versions": versions})

    def python_package(self, rest):
        if rest != "/v3-flatcontainer/python/%s/python.%s.nupkg" % (PYTHON, PYTHON):
            return self.not_found()
        name, content = self.world.assets["python"][0]
        serve_archive(self, "python", content)

    def python_registration(self, rest):
        if rest != "/v3/registration5-semver1/python/%s.json" % PYTHON:
            return self.not_found()
        if self.fault("python", "registration500"):
            return self.send_json({"message": "Server Error"}, 500)
        catalog = "%s/v3/catalog0/data/2024.10.01.12.00.00/python.%s.json" % (self.base(), PYTHON)
        self.send_json({
            "@id": self.base() + rest,
            "@type": ["Package", "http://schema.nuget.org/catalog#Permalink"],
            "catalogEntry": catalog,
            "listed": True,
            "packageContent": "%s/v3-flatcontainer/python/%s/python.%s.nupkg" % (self.base(), PYTHON, PYTHON),
            "published": "2024-10-01T12:00:00+00:00",
            "registration": self.base() + "/v3/registration5-semver1/python/index.json",
        })

    def python_catalog(self, rest):
        if not rest.endswith("/python.%s.json" % PYTHON):
            return self.not_found()
        if self.fault("python", "catalog500"):
            return self.send_json({"message": "Server Error"}, 500)
        content = self.world.assets["python"][0][1]
        if self.fault("python", "wrongdigest"):
            content = content + b"changed"
        leaf = {
            "@id": self.base() + rest,
            "@type": ["PackageDetails", "catalog:Permalink"],
            "authors": "Python Software Foundation",
            "catalog:commitTimeStamp": "2024-10-01T12:00:00Z",
            "id": "python",
            "packageHash": base64.b64encode(self.world.sha512(content)).decode(),
            "packageHashAlgorithm": "SHA512",
            "packageSize": len(content),
            "version": PYTHON,
            "dependencyGroups": [{"@type": "PackageDependencyGroup", "targetFramework": "any"}],
        }
        if self.fault("python", "nodigest"):
            del leaf["packageHash"], leaf["packageHashAlgorithm"]
        self.send_json(leaf)


class ObjectHandler(Handler):
    def route(self, rest):
        parts = rest.split("/")
        if len(parts) != 4 or parts[1] != "objects":
            return self.not_found()
        tool, name = parts[2], parts[3]
        for asset_name, content in self.world.asset_list(self.faults).get(tool, []):
            if asset_name == name:
                return serve_archive(self, tool, content)
        self.not_found()


SIOCOUTQ = 0x5411  # Linux: bytes sent but not yet acknowledged by the peer


def wait_until_received(connection, seconds=5.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        unacknowledged = struct.unpack("i", fcntl.ioctl(connection.fileno(), SIOCOUTQ, b"\0" * 4))[0]
        if unacknowledged == 0:
            break
        time.sleep(0.01)
    time.sleep(0.3)


def serve_archive(handler, tool, content):
    if handler.fault(tool, "404"):
        return handler.send_body(404, b"<html><body>Not Found</body></html>", "text/html")
    if handler.fault(tool, "500") or (handler.fault(tool, "503once") and handler.first()):
        status = 500 if handler.fault(tool, "500") else 503
        return handler.send_body(status, b"<html><body>Internal error</body></html>", "text/html")
    if handler.fault(tool, "html"):
        page = b"<!DOCTYPE html><html><head><title>Sign in</title></head><body>Wi-Fi login</body></html>"
        return handler.send_body(200, page, "text/html")
    if handler.fault(tool, "noheaders"):
        return handler.hold()
    if handler.fault(tool, "trickle"):
        return trickle(handler, content)
    half = len(content) // 2
    if handler.fault(tool, "break") or handler.fault(tool, "nolengthbreak"):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        if handler.fault(tool, "break"):
            handler.send_header("Content-Length", str(len(content)))
        handler.end_headers()
        handler.write_body(memoryview(content)[:half])
        handler.wfile.flush()
        if handler.fault(tool, "nolengthbreak"):
            # A reset rather than an orderly close: the body is known to be cut off. A reset that
            # overtakes what was sent can drop it unread, so the client gets the headers and the half
            # body first (all acknowledged, then a moment to read them): a break, not "no answer".
            wait_until_received(handler.connection)
            handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        handler.connection.close()
        handler.close_connection = True
        return
    if handler.fault(tool, "nolength"):
        return handler.send_body(200, content, "application/octet-stream", length=False)
    etag = '"%s"' % handler.world.sha256(content)[:24]
    if handler.fault(tool, "cutonce") and handler.first():
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("ETag", etag)
        handler.send_header("Last-Modified", LAST_MODIFIED)
        handler.send_header("Accept-Ranges", "bytes")
        handler.send_header("Connection", "close")
        handler.end_headers()
        handler.write_body(memoryview(content)[:len(content) * 6 // 10])
        handler.close_connection = True
        return
    start = 0
    wanted = handler.headers.get("Range", "")
    condition = handler.headers.get("If-Range")
    if wanted.startswith("bytes=") and wanted.endswith("-") and (condition is None or condition in (etag, LAST_MODIFIED)):
        try:
            start = int(wanted[6:-1])
        except ValueError:
            start = 0
        if start >= len(content):
            handler.send_response(416)
            handler.send_header("Content-Range", "bytes */%d" % len(content))
            handler.send_header("Content-Length", "0")
            handler.end_headers()
            return
    cut = handler.fault(tool, "break60") or handler.fault(tool, "stall60")
    cut = cut and handler.first()
    body = memoryview(content)[start:]
    handler.send_response(206 if start else 200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("ETag", etag)
    handler.send_header("Last-Modified", LAST_MODIFIED)
    handler.send_header("Accept-Ranges", "bytes")
    if start:
        handler.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(content) - 1, len(content)))
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    if not cut:
        handler.write_body(body)
        handler.world.record({"kind": "sent", "server": handler.server.name, "scenario": handler.scenario,
                              "path": handler.path, "tool": tool, "bytes": len(body), "time": time.time()})
        if handler.fault(tool, "overlong"):
            handler.wfile.write(b"\0" * (1 << 20))
            handler.close_connection = True
        return
    handler.write_body(body[:len(content) * 6 // 10])
    handler.wfile.flush()
    if handler.fault(tool, "stall60"):
        return handler.hold()
    handler.connection.close()
    handler.close_connection = True


def trickle(handler, content):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(len(content)))
    handler.end_headers()
    deadline = time.monotonic() + TRICKLE_LIMIT
    for start in range(0, len(content), 1024):
        if time.monotonic() > deadline:
            break
        handler.wfile.write(content[start:start + 1024])
        handler.wfile.flush()
        time.sleep(0.05)
    handler.close_connection = True


def serve(state, world_bin, archives=None):
    os.makedirs(state, exist_ok=True)
    world = World(world_bin, state, archives)
    api = ThreadingHTTPServer(("127.0.0.1", 0), ApiHandler)
    objects = ThreadingHTTPServer(("127.0.0.1", 0), ObjectHandler)
    api.name, objects.name = "api", "objects"
    for server in (api, objects):
        server.daemon_threads = True
        server.world = world
    world.api_port = api.server_address[1]
    world.download_port = objects.server_address[1]
    for server in (api, objects):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    run_until_stopped(state, "api %d\ndownload %d\n" % (world.api_port, world.download_port))


def run_until_stopped(state, ports):
    """Publishes the ports (and this process's id) in STATE/ports, then serves until SIGTERM."""
    with open(os.path.join(state, "ports.tmp"), "w") as f:
        f.write(ports + "pid %d\n" % os.getpid())
    os.replace(os.path.join(state, "ports.tmp"), os.path.join(state, "ports"))
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait(LIFETIME)
    try:
        os.remove(os.path.join(state, "ports"))
    except OSError:
        pass


def read_pid(state):
    try:
        with open(os.path.join(state, "ports")) as f:
            for line in f:
                key, value = line.split()
                if key == "pid":
                    return int(value)
    except (OSError, ValueError):
        pass
    return None


def stop(state):
    pid = read_pid(state)
    if pid is None:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    for _ in range(100):
        if not os.path.exists(os.path.join(state, "ports")):
            return
        time.sleep(0.05)
    try:
        os.remove(os.path.join(state, "ports"))
    except OSError:
        pass


def start(state, world_bin, archives=None):
    stop(state)
    os.makedirs(state, exist_ok=True)
    log = open(os.path.join(state, "server.log"), "w")
    pid = os.fork()
    if pid == 0:
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDONLY)
        os.dup2(devnull, 0)
        os.dup2(log.fileno(), 1)
        os.dup2(log.fileno(), 2)
        try:
            serve(state, world_bin, archives)
        finally:
            os._exit(0)
    # Large archives of --archives take a moment to read and hash.
    for _ in range(600):
        if read_pid(state) is not None:
            with open(os.path.join(state, "ports")) as f:
                sys.stdout.write(f.read())
            return 0
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            break
        time.sleep(0.05)
    sys.stderr.write("release world did not start; see %s/server.log\n" % state)
    return 1


def main(argv):
    archives = None
    if len(argv) >= 6 and argv[4] == "--archives":
        archives = argv[5]
    elif len(argv) > 4:
        argv = []
    if len(argv) >= 3 and argv[1] == "stop":
        stop(argv[2])
        return 0
    if len(argv) >= 4 and argv[1] == "start":
        return start(argv[2], argv[3], archives)
    if len(argv) >= 4 and argv[1] == "serve":
        serve(argv[2], argv[3], archives)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
