#!/usr/bin/python3
"""A stand-in for GitHub's Git hosting behind a web proxy, on 127.0.0.1.

One HTTP proxy with an ephemeral port. It answers requests made through a proxy
(an absolute URL in the request line) for any host by serving a copy of the
test world's repository over Git's "dumb" HTTP protocol, so a Git given
-c http.proxy=http://127.0.0.1:<port> clones http://github.invalid/... from it;
a host name ending in .invalid never resolves, so nothing reaches it directly.

The path starts with /s/<scenario>/, then the repository path
(/narvelle/gravelorn-ashvane.git/...). Scenarios:
  ok                 serve
  signin             every request gets 407 with a Basic proxy challenge
  auth-<token>       a proxy that wants the user "setup" with the password "secret": a request
                     without them gets 407 with a Basic challenge; each answer comes after 50 ms
  private-<token>    the host answers 401 with a Basic challenge, as GitHub does for a
                     repository that went private, moved or was deleted
  forbidden-<token>  the host answers 403
  fail<N>-<token>    the first N requests for info/refs under this token get a 502
  stall<N>-<token>   the first N requests for an object under this token stall
                     after a few bytes until the client gives up
Every request is appended to STATE_DIR/requests.log as "<scenario> <method> <url>".

  git_proxy.py start STATE_DIR WORLD_DIR   # background; writes STATE_DIR/ports ("proxy <port>")
  git_proxy.py stop STATE_DIR
"""
import base64
import os
import shutil
import socket
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import release_server  # noqa: E402  (its server lifetime, stop() and read_pid() serve this one too)

STALL_LIMIT = 120    # seconds a stalled answer waits at most
PROXY_USER = "Basic " + base64.b64encode(b"setup:secret").decode()


class World:
    def __init__(self, state, repos):
        self.state = state
        self.repos = repos
        self.lock = threading.Lock()
        self.counts = {}

    def count(self, key):
        with self.lock:
            self.counts[key] = self.counts.get(key, 0) + 1
            return self.counts[key]

    def record(self, line):
        with self.lock:
            with open(os.path.join(self.state, "requests.log"), "a") as f:
                f.write(line + "\n")


def scenario_limit(scenario, kind):
    if scenario.startswith(kind):
        digits = scenario[len(kind):].split("-", 1)[0]
        if digits.isdigit():
            return int(digits)
    return 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    world = None

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlsplit(self.path)
        parts = url.path.split("/", 3)  # "", "s", scenario, rest
        scenario = parts[2] if len(parts) > 2 and parts[1] == "s" else ""
        signed = self.headers.get("Proxy-Authorization") == PROXY_USER
        self.world.record("%s %s %s%s" % (scenario or "-", self.command, self.path, " (signed in)" if signed else ""))
        if not url.scheme or len(parts) < 4:
            return self.answer(400, b"only requests through the proxy\n")
        if scenario == "signin" or (scenario.startswith("auth-") and not signed):
            return self.answer(407, b"sign in\n", [("Proxy-Authenticate", 'Basic realm="office"')])
        if scenario.startswith("auth-"):
            time.sleep(0.05)
        if scenario.startswith("private-"):
            return self.answer(401, b"sign in\n", [("WWW-Authenticate", 'Basic realm="GitHub"')])
        if scenario.startswith("forbidden-"):
            return self.answer(403, b"forbidden\n")
        rest = "/" + parts[3]
        if rest.endswith("/info/refs") and self.world.count(("refs", scenario)) <= scenario_limit(scenario, "fail"):
            return self.answer(502, b"bad gateway\n")
        file = os.path.realpath(os.path.join(self.world.repos, rest.lstrip("/")))
        if not file.startswith(self.world.repos + os.sep) or not os.path.isfile(file):
            return self.answer(404, b"not found\n")
        with open(file, "rb") as f:
            body = f.read()
        if "/objects/" in rest and self.world.count(("objects", scenario)) <= scenario_limit(scenario, "stall"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:4])
            self.wfile.flush()
            deadline = time.time() + STALL_LIMIT
            while time.time() < deadline:
                time.sleep(0.2)
                try:
                    if self.connection.recv(1, socket.MSG_DONTWAIT) == b"":
                        break  # the client gave up
                except BlockingIOError:
                    continue
                except OSError:
                    break
            self.close_connection = True
            return
        self.answer(200, body, [("Content-Type", "application/octet-stream")])


def prepare(state, world):
    repos = os.path.join(state, "repos")
    shutil.rmtree(repos, ignore_errors=True)
    source = os.path.join(world, "narvelle", "gravelorn-ashvane.git")
    target = os.path.join(repos, "narvelle", "gravelorn-ashvane.git")
    shutil.copytree(source, target)
    subprocess.run(["git", "-C", target, "update-server-info"], check=True,
                   env=dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1"))
    return os.path.realpath(repos)


def serve(state, world):
    os.makedirs(state, exist_ok=True)
    Handler.world = World(state, prepare(state, world))
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # The release world's "ports" file and lifetime, so that its stop() ends this server too.
    release_server.run_until_stopped(state, "proxy %d\n" % server.server_address[1])


def main(argv):
    command, state = (argv[1], argv[2]) if len(argv) >= 3 else ("", "")
    if command == "stop":
        release_server.stop(state)
    elif command == "serve" and len(argv) >= 4:
        serve(state, argv[3])
    elif command == "start" and len(argv) >= 4:
        release_server.stop(state)
        os.makedirs(state, exist_ok=True)
        with open(os.path.join(state, "server.log"), "w") as log:
            subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", state, argv[3]],
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        deadline = time.time() + 10
        while release_server.read_pid(state) is None:
            if time.time() > deadline:
                sys.stderr.write("git proxy did not start; see %s/server.log\n" % state)
                return 1
            time.sleep(0.05)
        with open(os.path.join(state, "ports")) as f:
            sys.stdout.write(f.read())
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
