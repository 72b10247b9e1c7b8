#!/usr/bin/env python3
"""The studio page in headless chromium, as a modder and as automation use it.

    studio_page_test.py --page DIR --tool SKYVETTE --ini DEFAULT_INI --work DIR --list
    studio_page_test.py --page DIR --tool SKYVETTE --ini DEFAULT_INI --work DIR CASE

DIR is the built page (index.html with its scripts), SKYVETTE the host
build's tool and DEFAULT_INI the Skyvette.ini the host build generated: the
page must run the same code as the tool, so its runs are held to the tool's.
Each case leaves what it saw in WORK/CASE/ (the demo case a screenshot of
the page, studio-demo.png).
"""
import argparse
import csv
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402

CASES = {}
BROWSER_OPTIONS = {}  # case -> keyword arguments of its Browser
FINISHED = "['done', 'failed'].includes(document.body.dataset.state)"
READY = "['ready', 'done', 'failed'].includes(document.body.dataset.state)"


def case(name, **browser_options):
    def register(function):
        CASES[name] = function
        BROWSER_OPTIONS[name] = browser_options
        return function
    return register


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def page_url(args, query=""):
    return "file://" + urllib.parse.quote(os.path.join(os.path.abspath(args.page), "index.html")) + query


def wait_finished(page, timeout=120):
    page.wait_for(FINISHED, timeout=timeout)
    state = page.evaluate("document.body.dataset.state")
    error = page.evaluate("document.getElementById('error').textContent")
    expect(state == "done", f"the page ended in state {state!r}: {error}")


def host_run(args, scenario, work, ini_text=None, options=()):
    """`skyvette sim SCENARIO --ini FILE` with the page's text (without: the
    scenario's own settings) and the tool's `options`; its folder."""
    out = os.path.join(work, "host-" + scenario)
    shutil.rmtree(out, ignore_errors=True)
    command = [args.tool, "sim", scenario, "--out", out, *options]
    if ini_text is not None:
        ini = os.path.join(work, "host.ini")
        with open(ini, "w", newline="") as f:
            f.write(ini_text)
        command += ["--ini", ini]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    expect(os.path.exists(os.path.join(out, "Skyvette.log")), f"the host run wrote no log:\n{result.stdout}{result.stderr}")
    with open(os.path.join(out, "stdout.txt"), "w") as f:
        f.write(result.stdout)
    return out


def log_texts(path):
    """The log's texts, without their time stamps and line ends."""
    with open(path, newline="") as f:
        return [re.sub(r"^\[\d+\] ", "", line.rstrip("\r\n")) for line in f]


def without_addresses(text):
    """[Debug] LogNatives names each native's address, which is the process's own."""
    return re.sub(r"^(native \S+=)0x[0-9A-F]+ ", r"\g<1>0x... ", text)


def peak_height(track_csv):
    with open(track_csv, newline="") as f:
        return max(float(row["height_m"]) for row in csv.DictReader(f))


def summary_value(page, key, column=0):
    return page.evaluate(f"""(() => {{
        const row = document.querySelector('#summary tr[data-key="{key}"]');
        const cell = row && row.querySelectorAll('td')[{column}];
        return cell ? cell.dataset.value : null;
    }})()""")


def expect_same_build(args, page):
    version_file = os.path.join(os.path.dirname(os.path.abspath(args.ini)), "skyvette-version.txt")
    with open(version_file) as f:
        host_version = f.read().strip()
    page_version = page.evaluate("document.getElementById('version').textContent")
    expect(page_version == host_version, f"the page is {page_version}, the host tool {host_version}: "
                                         "configure and build both from the same sources")


def expect_same_run(args, page, host, work, scenario):
    """The page's log texts are the host run's, its peak height within 1 % of the host's."""
    expect_same_build(args, page)
    page_log = page.evaluate("document.getElementById('log').textContent").split("\n")
    if page_log and page_log[-1] == "":
        page_log.pop()
    host_log = log_texts(os.path.join(host, "Skyvette.log"))
    with open(os.path.join(work, f"page-{scenario}.log"), "w") as f:
        f.write("\n".join(page_log) + "\n")
    for i, (ours, theirs) in enumerate(zip(page_log, host_log)):
        expect(without_addresses(ours) == without_addresses(theirs),
               f"{scenario}: log line {i + 1} differs:\n  page: {ours}\n  host: {theirs}")
    expect(len(page_log) == len(host_log), f"{scenario}: the page logged {len(page_log)} lines, the host tool {len(host_log)}")

    host_peak = peak_height(os.path.join(host, "track.csv"))
    page_peak = float(summary_value(page, "peak-height"))
    print(f"{scenario}: {len(page_log)} log lines alike; peak height: page {page_peak:.3f} m, host {host_peak:.3f} m")
    expect(abs(page_peak - host_peak) <= max(0.01 * abs(host_peak), 0.005),
           f"{scenario}: peak height {page_peak} m in the page, {host_peak} m on the host")


def without_caption(svg):
    """A screen picture without its caption (a moment's names what the scenario does then)."""
    return re.sub(r"<text [^>]*>skyvette sim: the screen at [^<]*</text>", "", svg)


def expect_same_screens(page, host, scenario):
    """The scenario's moments are the host run's pictures, and the scrubber shows the same frames."""
    moments = page.evaluate("""studio.runs[0].moments.map((m) => {
        const hud = studio.runs[0].hud.find((h) => Math.abs(h.t - m.frameEndS) < 1e-3);
        return {atS: m.atS, svg: m.svg, scrubber: hud ? hud.svg : null};
    })""")
    pictures = sorted(name for name in os.listdir(host) if name.startswith("screen-") and name.endswith(".svg"))
    expect(len(moments) == len(pictures), f"{scenario}: {len(moments)} moments in the page, {len(pictures)} on the host")
    for moment, name in zip(moments, pictures):
        with open(os.path.join(host, name), newline="") as f:
            expect(moment["svg"] == f.read(), f"{scenario}: the page's screen at {moment['atS']} s is not the host's {name}")
        if moment["scrubber"] is not None:
            expect(without_caption(moment["scrubber"]) == without_caption(moment["svg"]),
                   f"{scenario}: the scrubber's screen at {moment['atS']} s differs")
    scrubbed = sum(1 for m in moments if m["scrubber"] is not None)
    expect(scrubbed > 0 or not moments, f"{scenario}: the scrubber has none of the moments' frames")


def requested_urls(page):
    return [params["request"]["url"] for method, params in page.events if method == "Network.requestWillBeSent"]


def default_ini_text(args):
    with open(args.ini, newline="") as f:
        return f.read()


def editor_file_text(page):
    """The editor's text as the page hands it to the plug-in (CR LF line ends)."""
    return page.evaluate("document.getElementById('ini').value.replace(/\\r?\\n/g, '\\r\\n')")


@case("demo-runs-as-the-host-tool-runs-it")
def demo_contract(args, work, browser):
    page = browser.open(page_url(args, "?scenario=demo&autorun=1"))
    wait_finished(page)
    run_ms = int(page.evaluate("document.body.dataset.runMs"))
    print(f"the demo's {page.evaluate('document.getElementById(`run-info`).textContent')}")
    print(f"studio demo run: {run_ms} ms in the page (24 s of game time, sound included)")
    page.screenshot(os.path.join(work, "studio-demo.png"))
    print("screenshot:", os.path.join(work, "studio-demo.png"))

    text = editor_file_text(page)
    expect(text == default_ini_text(args), "the editor does not start from the generated Skyvette.ini")
    host = host_run(args, "demo", work, text)

    expect_same_run(args, page, host, work, "demo")

    # The summary's figures are those `skyvette sim` prints for the same run.
    with open(os.path.join(host, "stdout.txt")) as f:
        printed = f.read()
    figures = page.evaluate("""[...document.querySelectorAll('#summary tbody tr')].map((row) =>
        [row.querySelector('th').textContent.toLowerCase(), row.querySelector('td').firstChild.textContent])""")
    expect(len(figures) == 8, f"the summary shows {figures}")
    for label, text in figures:
        expect(f"\n  {label:<16}{text}\n" in printed, f"the page's {label} '{text}' is not the tool's:\n{printed}")
    urls = requested_urls(page)
    expect(urls, "no requests were seen")
    foreign = [url for url in urls if not url.startswith(("file:", "data:", "blob:"))]
    expect(not foreign, f"the page fetched from elsewhere: {foreign}")


@case("every-scenario-runs-as-skyvette-sim-runs-it")
def every_scenario(args, work, browser):
    page = browser.open(page_url(args))
    page.wait_for(READY)
    names = page.evaluate("[...document.getElementById('scenario').options].map((o) => o.value)")
    listed = subprocess.run([args.tool, "sim", "--list"], capture_output=True, text=True, check=True).stdout
    expect(names == [line.split()[0] for line in listed.splitlines() if line.strip()],
           f"the page offers {names}, the tool lists:\n{listed}")
    for name in names:
        page.evaluate(f"""(() => {{
            const select = document.getElementById('scenario');
            select.value = {json.dumps(name)};
            select.dispatchEvent(new Event('change'));
            document.getElementById('ini-scenario').click();
            document.getElementById('run-button').click();
        }})()""")
        page.wait_for("document.body.dataset.state !== 'ready' && document.body.dataset.state !== 'running' &&"
                      f" document.getElementById('log').textContent.length > 0 && studio.runs[0].scenario === {json.dumps(name)}",
                      timeout=120)
        wait_finished(page)
        host = host_run(args, name, work)
        expect_same_run(args, page, host, work, name)
        expect_same_screens(page, host, name)


@case("the-sound-pack-is-synthesized-in-the-page-as-shipped")
def sound_pack(args, work, browser):
    page = browser.open(page_url(args))
    page.wait_for(READY)
    digests = page.evaluate("""(async () => {
        const out = {};
        for (const item of JSON.parse(studio.module.UTF8ToString(studio.module._studio_pack()))) {
            const bytes = studio.module.FS.readFile('/studio/sfx/' + item.file);
            const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
            out[item.file] = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
        }
        return out;
    })()""", await_promise=True)
    shipped = os.path.join(os.path.dirname(os.path.abspath(args.ini)), "sfx")
    expected = {}
    for name in sorted(os.listdir(shipped)):
        if name.endswith(".wav"):
            with open(os.path.join(shipped, name), "rb") as f:
                expected[name] = hashlib.sha256(f.read()).hexdigest()
    expect(len(expected) == 50, f"the host build's pack has {len(expected)} sounds")
    differing = sorted(name for name in expected if digests.get(name) != expected[name])
    expect(set(digests) == set(expected), f"the page made {sorted(digests)}")
    expect(not differing, f"these sounds differ from the host build's pack: {differing}")
    entries = page.evaluate("document.querySelectorAll('#pack-list li').length")
    expect(entries == 50, f"the page lists {entries} sounds")


@case("the-linter-flags-an-edit-as-it-is-typed")
def lint_edit(args, work, browser):
    page = browser.open(page_url(args))
    page.wait_for(READY)
    expect(page.evaluate("document.getElementById('lint-summary').dataset.findings") == "0",
           "the generated defaults already have findings: " +
           page.evaluate("document.getElementById('editor').parentNode.innerText.slice(0, 400)"))
    line = type_value(page, "Flight", "ClimbSpeed", "fast")
    finding = page.wait_for("""(() => {
        const found = [...document.querySelectorAll('#file-findings .finding, #line-findings .finding')]
            .find((node) => node.textContent.includes('ClimbSpeed'));
        return found ? {text: found.textContent, line: Number(found.dataset.line || 0),
                        shown: found.getBoundingClientRect().height > 0} : null;
    })()""", timeout=10)
    print("finding:", finding)
    expect(finding["shown"], "the finding is not shown")
    expect(finding["line"] == line, f"the finding sits beside line {finding['line']}, the edit is on line {line}")
    expect("fast" in finding["text"], f"the finding does not name the value: {finding['text']}")
    expect(page.evaluate("document.getElementById('lint-summary').className") == "flagged", "the summary does not say so")
    page.screenshot(os.path.join(work, "lint.png"))


def type_value(page, section, key, value):
    """Selects the value of `key` in `section` of the editor and types `value` over it; the line's number."""
    line = page.evaluate("""((section, key) => {
        const editor = document.getElementById('ini');
        const lines = editor.value.split('\\n');
        let current = '', at = 0;
        for (let i = 0; i < lines.length; ++i) {
            const text = lines[i];
            if (text.startsWith('[')) current = text;
            const match = new RegExp('^(' + key + '\\\\s*=\\\\s*)(\\\\S*)').exec(text);
            if (current === '[' + section + ']' && match) {
                editor.focus();
                editor.setSelectionRange(at + match[1].length, at + match[0].length);
                return i + 1;
            }
            at += text.length + 1;
        }
        return 0;
    })(%s, %s)""" % (json.dumps(section), json.dumps(key)))
    expect(line > 0, f"no [{section}] {key} line in the editor")
    page.insert_text(value)
    return line


def shown_summary(page):
    return page.evaluate("""Object.fromEntries([...document.querySelectorAll('#summary tbody tr')].map((row) =>
        [row.dataset.key, [...row.querySelectorAll('td')].map((cell) => cell.dataset.value)]))""")


@case("a-modders-file-opens-whatever-its-encoding")
def open_file(args, work, browser):
    page = browser.open(page_url(args))
    page.wait_for(READY)
    text = "; mine\n[Flight]\nClimbSpeed = 12\n"
    # The file's name, its bytes, and what the page says of them beyond "Opened NAME."
    for name, data, said in (("utf8.ini", text.replace("\n", "\r\n").encode(), ""),
                             ("utf16.ini", b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"), ""),
                             ("utf16-nomark.ini", text.replace("\n", "\r\n").encode("utf-16-le"), "UTF-16"),
                             ("bom.ini", b"\xef\xbb\xbf" + text.encode(), ""),
                             ("cr.ini", text.replace("\n", "\r").encode(), "CR alone")):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        page.choose_file("#ini-open", path)
        page.wait_for(f"document.getElementById('ini-origin').textContent.includes({json.dumps(name)})", timeout=10)
        shown = page.evaluate("document.getElementById('ini').value")
        expect(shown == text, f"{name} opens as {shown!r}")
        origin = page.evaluate("document.getElementById('ini-origin').textContent")
        print(f"{name}: {origin}")
        expect(said in origin if said else origin == f"Opened {name}.", f"{name}: the page says {origin!r}")
        url = page.wait_for("location.hash.includes('ini=') && location.href", timeout=10)
        page.evaluate("history.replaceState(null, '', location.pathname)")
    # The last file's tuning is in the address: the link opens it.
    friend = browser.open(url)
    friend.wait_for(READY)
    expect(friend.evaluate("document.getElementById('ini').value") == text, "the opened file's link does not carry it")


@case("a-tuning-runs-against-the-defaults-and-goes-to-a-friend-as-a-link")
def tuning_to_a_friend(args, work, browser):
    page = browser.open(page_url(args, "?scenario=demo"))
    page.wait_for(READY)
    # A faster climb.
    type_value(page, "Flight", "ClimbSpeed", "14")
    page.click("#compare")
    page.click("#run-button")
    page.wait_for("document.body.dataset.state === 'running'", timeout=10)
    wait_finished(page)
    summary = shown_summary(page)
    print("summary (this tuning, defaults):", summary)
    tuned_peak, default_peak = (float(v) for v in summary["peak-height"])
    expect(tuned_peak > default_peak + 1.0, f"the faster climb peaks at {tuned_peak} m, the defaults at {default_peak} m")
    # ... and sounds otherwise: the two runs' sounds differ while the car climbs (9 to 12 s).
    heard = page.evaluate("""(() => {
        const [a, b] = studio.runs.map((r) => r.soundSamples.subarray(2 * 48000 * 9, 2 * 48000 * 12));
        let difference = 0, level = 0;
        for (let i = 0; i < a.length; ++i) { difference += Math.abs(a[i] - b[i]); level += Math.abs(b[i]); }
        return {difference: difference / a.length, level: level / a.length};
    })()""")
    print("sound while climbing (mean magnitude):", heard)
    expect(heard["level"] > 100 and heard["difference"] > 0.1 * heard["level"], f"the climb sounds alike: {heard}")
    # Both runs differ from the defaults in what the scenario needs; only the tuning in its climb.
    differing = page.evaluate("[...document.querySelectorAll('#summary tr[data-key=settings] td')].map((td) => td.innerText)")
    expect("ClimbSpeed" in differing[0], f"the tuning's differing settings: {differing[0]}")
    expect("ClimbSpeed" not in differing[1], f"the defaults' differing settings: {differing[1]}")
    page.screenshot(os.path.join(work, "tuned-against-defaults.png"))

    url = page.wait_for("location.hash.includes('ini=') && location.href", timeout=10)
    code = urllib.parse.parse_qs(urllib.parse.urlparse(url).fragment)["ini"][0]
    print(f"link: {len(url)} characters, the tuning {len(code)}")
    expect(len(code) < 200, f"one changed line takes {len(code)} characters of the link")
    edited = page.evaluate("document.getElementById('ini').value")

    friend = browser.open(url)
    friend.wait_for(READY)
    expect(friend.evaluate("document.getElementById('ini').value") == edited, "the link does not carry the tuning")
    expect(friend.evaluate("document.getElementById('scenario').value") == "demo", "the link does not carry the scenario")
    expect(friend.evaluate("document.getElementById('compare').checked"), "the link does not carry the comparison")
    friend.click("#run-button")
    friend.wait_for("document.body.dataset.state === 'running'", timeout=10)
    wait_finished(friend)
    expect(shown_summary(friend) == summary, "the friend's run differs")

    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    friend.click("#ini-save")
    saved = os.path.join(downloads, "Skyvette.ini")
    for _ in range(200):
        if os.path.exists(saved):
            break
        browser.pump(0.05)
    expect(os.path.exists(saved), "Save wrote no Skyvette.ini")
    with open(saved, newline="") as f:
        data = f.read()
    expect(data == edited.replace("\n", "\r\n"), "the saved file is not the editor's text with Windows line ends")


@case("compare-with-defaults-draws-both-tracks")
def compare(args, work, browser):
    page = browser.open(page_url(args, "?scenario=hop&autorun=1&compare=1"))
    wait_finished(page)
    plots = page.evaluate("""[...document.querySelectorAll('figure.plot')].map((figure) => ({
        plot: figure.dataset.plot,
        runs: [...figure.querySelectorAll('path.track')].map((path) => path.dataset.run),
        drawn: [...figure.querySelectorAll('path.track')].every((path) => path.getTotalLength() > 10),
    }))""")
    print(plots)
    expect([p["plot"] for p in plots][:3] == ["height", "speed", "mode"], f"the plots are {plots}")
    for p in plots:
        expect(p["runs"] == ["tuned", "defaults"], f"the {p['plot']} plot draws {p['runs']}")
        expect(p["drawn"], f"a track of the {p['plot']} plot is empty")
    columns = page.evaluate("[...document.querySelectorAll('#summary thead th')].map((th) => th.textContent)")
    expect(columns == ["Figure", "This tuning", "Defaults"], f"the summary's columns are {columns}")
    # Hovering a plot reads both tracks' values at that time.
    box = page.evaluate("""(() => { const r = document.querySelector('figure.plot svg').getBoundingClientRect();
                                    return {x: r.left + r.width * 0.6, y: r.top + r.height / 2}; })()""")
    page.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": box["x"], "y": box["y"]})
    readout = page.wait_for("""(() => { const values = document.querySelectorAll('figure.plot .readout .value');
                                       const plots = document.querySelectorAll('figure.plot').length;
                                       return values.length === 2 * plots && [...values].map((v) => v.textContent); })()""",
                            timeout=5)
    print("readout:", readout)
    page.screenshot(os.path.join(work, "compare.png"))

    # The tools' compare picture of the same two runs: both tracks, and each
    # run's figures as the page's summary shows them.
    picture = page.evaluate("""(() => {
        const link = document.getElementById('compare-download');
        const svg = studio.runs[0].compareSvg || '';
        const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
        const figure = (run, key) => [...doc.querySelectorAll(`text.figure[data-run="${run}"][data-figure="${key}"] tspan`)]
            .map((t) => t.textContent).join(' ');
        return {shown: !link.hidden, tracks: [...doc.querySelectorAll('.track')].map((t) => t.dataset.run),
                peaks: [figure('A', 'peak-height'), figure('B', 'peak-height')]};
    })()""")
    expect(picture["shown"], "no compare.svg to save")
    expect(set(picture["tracks"]) == {"A", "B"}, f"the compare picture draws {picture['tracks']}")
    shown = page.evaluate("[...document.querySelectorAll('#summary tr[data-key=\"peak-height\"] td')].map((td) => td.textContent)")
    expect(picture["peaks"] == shown, f"the picture says {picture['peaks']}, the page {shown}")

    # The defaults' sound plays through WebAudio, and the screen follows it.
    page.click("#play-defaults")
    expect(page.wait_for("document.body.dataset.playing", timeout=5) == "defaults", "the defaults' sound does not play")
    start = float(page.evaluate("parseFloat(document.getElementById('hud-time').textContent)"))
    page.wait_for(f"parseFloat(document.getElementById('hud-time').textContent) > {start + 0.3}", timeout=5)
    page.click("#play-stop")
    page.wait_for("!document.body.dataset.playing", timeout=5)


@case("a-run-at-another-frame-rate-runs-as-the-tools-fps")
def frame_rates(args, work, browser):
    for fps, option, frames in (("30", ["--fps", "30"], 120), ("-1", ["--varying-fps", "1"], None)):
        page = browser.open(page_url(args, f"?scenario=hop&autorun=1#fps={fps}"))
        wait_finished(page)
        text = page.evaluate("document.getElementById('scenario').value === 'hop' && studio.runs[0].text")
        host = host_run(args, "hop", work, text.replace("\n", "\r\n"), option)
        expect_same_run(args, page, host, work, "hop at " + fps)
        ran = page.evaluate("studio.runs[0].frames")
        with open(os.path.join(host, "track.csv")) as f:
            expect(ran == sum(1 for _ in f) - 1, f"{fps}: the page ran {ran} frames, the tool's track has others")
        expect(frames is None or ran == frames, f"{fps}: {ran} frames in 4 s")


@case("a-wrong-address-fails-with-its-reason")
def wrong_address(args, work, browser):
    page = browser.open(page_url(args, "?scenario=nope&autorun=1"))
    page.wait_for(FINISHED, timeout=60)
    error = page.evaluate("document.getElementById('error').textContent")
    expect(page.evaluate("document.body.dataset.state") == "failed", "an unknown scenario did not fail the page")
    expect("nope" in error and "demo" in error, f"the reason does not name the scenario and the choices: {error}")
    expect(page.evaluate("document.getElementById('error').hidden") is False, "the reason is not shown")

    # The tuning's form is a letter and base64url: "j" JSON, "z" deflated JSON.
    broken = (("zAAAA", "deflated nonsense"),
              ("jW1s", "not JSON"),
              ("je30", "no edits"),
              ("jeyJlZGl0cyI6WzVdfQ", "edits that are not lists"),
              ("jeyJlZGl0cyI6W1s5OTk5OSwxLCJ4Il1dfQ", "an edit beyond the defaults"),
              ("q", "an unknown form"))
    for code, why in broken:
        page = browser.open(page_url(args, "?scenario=hop&autorun=1#ini=" + code))
        page.wait_for(FINISHED, timeout=60)
        state = page.evaluate("document.body.dataset.state")
        error = page.evaluate("document.getElementById('error').textContent")
        expect(state == "failed" and "link" in error, f"{why}: state {state}, {error!r}")
        expect(editor_file_text(page) == default_ini_text(args), f"{why}: the editor does not hold the defaults")


@case("a-double-click-opens-it-from-the-folder", file_access=False)
def double_click(args, work, browser):
    # A browser started by opening index.html has no flags: the page asks for
    # no file beside it but its scripts.
    page = browser.open(page_url(args, "?scenario=hop&autorun=1"))
    wait_finished(page)
    expect(page.evaluate("document.getElementById('log').textContent.includes('Config loaded')"), "no log")
    expect(page.evaluate("document.querySelectorAll('#pack-list li').length") == 50, "no sound pack")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


@case("a-static-web-server-serves-it-too")
def served(args, work, browser):
    handler = functools.partial(QuietHandler, directory=os.path.abspath(args.page))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        origin = f"http://127.0.0.1:{server.server_address[1]}"
        page = browser.open(origin + "/index.html?scenario=hop&autorun=1")
        wait_finished(page)
        expect(page.evaluate("document.getElementById('log').textContent.includes('Config loaded')"), "no log")
        foreign = [url for url in requested_urls(page) if not url.startswith((origin + "/", "data:", "blob:"))]
        expect(not foreign, f"the page fetched from elsewhere: {foreign}")
    finally:
        server.shutdown()
        server.server_close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--ini", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if args.case not in CASES:
        print(f"unknown case {args.case!r}; the cases are: {', '.join(CASES)}", file=sys.stderr)
        return 2
    work = os.path.join(os.path.abspath(args.work), args.case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with Browser(work, **BROWSER_OPTIONS[args.case]) as browser:
        CASES[args.case](args, work, browser)
    print("passed:", args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
