#!/usr/bin/env python3
"""Runs the README's first command as a user would and checks what the user is told to watch.

scripts/demo is started from the build the test stage made (the desktop program offscreen, or with
--headless only the worker). Within three minutes the simulator's page, rendered in headless Chromium,
must show prices, and a price the demo changed while running must have reached the service. Then the
demo is interrupted as Ctrl+C would (SIGINT to its process group) and must end in order: exit status 0,
the program ended by itself.

usage: demo_shows_prices.py [--headless]"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PATIENCE_SECONDS = 180
STOP_SECONDS = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def sim_state(base_url):
    try:
        with urllib.request.urlopen(base_url + "/sim/state", timeout=5) as reply:
            return json.load(reply)
    except OSError:
        return None


def chromium_dom(url):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        raise RuntimeError("Chromium is not installed (scripts/install-deps installs it)")
    with tempfile.TemporaryDirectory(prefix="demo-page-") as profile:
        command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--user-data-dir=" + profile, "--virtual-time-budget=3000", "--dump-dom", url]
        return subprocess.run(command, capture_output=True, text=True, timeout=120).stdout


def page_shows_prices(dom):
    """The page's product table has price cells holding an amount in reais."""
    return dom.count('class="price">R$ ') > 0


def changed_price_arrived(state):
    """A product reached the service again with another price: the demo's changes are published."""
    return any(product.get("previousValor") is not None for product in state.get("products", []))


def tail(path, lines=40):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            return "".join(text.readlines()[-lines:])
    except OSError:
        return "(no %s)\n" % path


def wait_for_prices(demo, base_url, deadline):
    """Returns None when the page shows prices and a changed price arrived, else what was missing."""
    missing = "the simulator never answered"
    while time.monotonic() < deadline:
        if demo.poll() is not None:
            return "scripts/demo ended by itself with status %d" % demo.returncode
        state = sim_state(base_url)
        if state is not None:
            if not state.get("products"):
                missing = "no product reached the simulator"
            elif not changed_price_arrived(state):
                missing = "no changed price reached the simulator"
            elif not page_shows_prices(chromium_dom(base_url + "/")):
                missing = "the simulator's page, rendered in Chromium, shows no price"
            else:
                return None
        time.sleep(2)
    return missing + " within %d s" % PATIENCE_SECONDS


def stop_in_order(demo, output):
    os.killpg(demo.pid, signal.SIGINT)
    try:
        status = demo.wait(timeout=STOP_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(demo.pid, signal.SIGKILL)
        demo.wait()
        return "scripts/demo did not end within %d s of SIGINT" % STOP_SECONDS
    if status != 0:
        return "scripts/demo ended with status %d after SIGINT" % status
    if "the program ended in order" not in tail(output, 200):
        return "scripts/demo did not report that the program ended in order"
    return None


def main():
    # A run started in the background (nohup, `&` in a script) inherits SIGINT ignored, and so would
    # scripts/demo, which then could not trap it: Ctrl+C must reach the demo as it would at a terminal.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    headless = "--headless" in sys.argv[1:]
    mode = "headless" if headless else "desktop"
    demo_dir = os.path.join(ROOT, "build", "demo-check-" + mode)
    os.makedirs(demo_dir, exist_ok=True)
    output = os.path.join(ROOT, "build", "demo-check-%s.out" % mode)
    port = free_port()
    base_url = "http://127.0.0.1:%d" % port
    environment = dict(os.environ, DEMO_DIR=demo_dir, DEMO_PORT=str(port), DEMO_TICK="3")
    if not headless:
        environment["QT_QPA_PLATFORM"] = "offscreen"

    print("demo (%s): scripts/demo on %s, output in %s" % (mode, base_url, output), flush=True)
    started = time.monotonic()
    with open(output, "w") as log:
        demo = subprocess.Popen([os.path.join(ROOT, "scripts", "demo")] + (["--headless"] if headless else []),
                                cwd=ROOT, env=environment, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
    failure = wait_for_prices(demo, base_url, started + PATIENCE_SECONDS)
    seen_after = time.monotonic() - started
    stop_failure = stop_in_order(demo, output) if demo.poll() is None else None
    failure = failure or stop_failure
    if failure:
        sys.stderr.write("demo (%s) FAILED: %s\n--- scripts/demo output\n%s--- program output\n%s"
                         % (mode, failure, tail(output), tail(os.path.join(demo_dir, "program.out"))))
        return 1
    print("demo (%s): the page showed prices, a changed price included, %.0f s after the start; "
          "ended in order" % (mode, seen_after))
    return 0


if __name__ == "__main__":
    sys.exit(main())
