// Skyvette Studio: the page around the plug-in's code (skyvette_studio.js,
// the WebAssembly build of studio/studio_api.cpp and everything it links).
//
// The address carries the page's state, so that a link gives a friend the
// same tuning: index.html?scenario=NAME&autorun=1&compare=1#ini=CODE, where
// CODE is the editor's text as changes to the generated defaults (see
// encodeTuning). With autorun=1 the page runs the scenario once it has
// loaded, fills #log and #summary, and sets document.body.dataset.state to
// "done" ("failed" with the reason in #error).
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const MODE_NAMES_FALLBACK = ["GROUND", "HOP", "FLIGHT", "LANDING", "FREEFALL", "CATCH"];
  const INI_NAME = "Skyvette.ini";

  const page = {
    module: null,
    defaultIni: "",       // the generated Skyvette.ini, with the editor's LF line ends
    scenarios: [],
    runs: [null, null],   // the shown runs: this tuning, the defaults
    shownText: null,      // the editor text of the shown run
    hudRun: 0,
    audio: null,          // AudioContext, made on the first press of a play button
    playing: null,        // {source, startedAt, fromS, run}
    packUrls: [],
  };

  // ---- Page state -------------------------------------------------------

  function setState(state) { document.body.dataset.state = state; }
  function status(text) { $("status").textContent = text; }
  function fail(reason) {
    const error = $("error");
    error.textContent = reason;
    error.hidden = false;
    status("Stopped.");
    setState("failed");
  }
  window.addEventListener("error", (event) => fail("Script error: " + event.message));
  window.addEventListener("unhandledrejection", (event) => fail("Script error: " + (event.reason && event.reason.message || event.reason)));

  function nextPaint() {
    return new Promise((resolve) => {
      let done = false;
      const go = () => { if (!done) { done = true; resolve(); } };
      requestAnimationFrame(() => setTimeout(go, 0));
      setTimeout(go, 60);  // a hidden tab paints no frames
    });
  }

  // ---- Calls into the plug-in's code -----------------------------------

  // Calls studio_NAME with the texts as zero-terminated UTF-8 and byte
  // arrays as they are (null stays a null pointer, numbers pass as they
  // are); a "string" result is read before the arguments are freed.
  function call(name, resultType, texts) {
    const M = page.module;
    const pointers = texts.map((text) => {
      if (text === null || text === undefined) return 0;
      if (typeof text === "number") return text;
      if (text instanceof Uint8Array) {
        const pointer = M._malloc(text.length + 1);
        M.HEAPU8.set(text, pointer);
        M.HEAPU8[pointer + text.length] = 0;
        return pointer;
      }
      const size = M.lengthBytesUTF8(text) + 1;
      const pointer = M._malloc(size);
      M.stringToUTF8(text, pointer, size);
      return pointer;
    });
    try {
      const result = M["_studio_" + name].apply(null, pointers);
      return resultType === "string" ? M.UTF8ToString(result) : result;
    } finally {
      texts.forEach((text, i) => (typeof text === "string" || text instanceof Uint8Array) && M._free(pointers[i]));
    }
  }

  // The editor holds LF line ends; the plug-in gets the file as a modder's
  // editor on Windows saves it.
  const toFile = (text) => text.replace(/\r?\n/g, "\r\n");
  const fromFile = (text) => text.replace(/\r\n?/g, "\n");

  // ---- The tuning in the address ---------------------------------------
  //
  // The editor's lines as edits of the generated defaults' lines
  // ([[at, removed, ...inserted lines], ...], `at` counting the defaults'
  // lines), as JSON, deflated when the browser can, in base64url: a link
  // stays short however long the file is. A text that shares little with the
  // defaults is kept whole instead.

  function lineEdits(base, lines) {
    let start = 0;
    while (start < base.length && start < lines.length && base[start] === lines[start]) ++start;
    let endBase = base.length;
    let endLines = lines.length;
    while (endBase > start && endLines > start && base[endBase - 1] === lines[endLines - 1]) { --endBase; --endLines; }
    const a = base.slice(start, endBase);
    const b = lines.slice(start, endLines);
    if (a.length * b.length > 4e6) return [[start, a.length].concat(b)];
    // Longest common subsequence of the middle, then its gaps as edits.
    const width = b.length + 1;
    const table = new Uint32Array((a.length + 1) * width);
    for (let i = a.length - 1; i >= 0; --i) {
      for (let j = b.length - 1; j >= 0; --j) {
        table[i * width + j] = a[i] === b[j] ? table[(i + 1) * width + j + 1] + 1
                                             : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
      }
    }
    const edits = [];
    let i = 0;
    let j = 0;
    let edit = null;
    const flush = () => { if (edit) { edits.push(edit); edit = null; } };
    while (i < a.length || j < b.length) {
      if (i < a.length && j < b.length && a[i] === b[j]) { flush(); ++i; ++j; continue; }
      if (!edit) edit = [start + i, 0];
      if (j < b.length && (i >= a.length || table[i * width + j + 1] >= table[(i + 1) * width + j])) edit.push(b[j++]);
      else { edit[1]++; ++i; }
    }
    flush();
    return edits;
  }

  function applyEdits(base, edits) {
    const out = [];
    let at = 0;
    for (const edit of edits) {
      const [position, removed] = edit;
      if (!(position >= at && position + removed <= base.length)) throw new Error("the link's changes do not fit these defaults");
      for (; at < position; ++at) out.push(base[at]);
      for (let k = 2; k < edit.length; ++k) out.push(edit[k]);
      at += removed;
    }
    for (; at < base.length; ++at) out.push(base[at]);
    return out;
  }

  function toBase64Url(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }
  function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  async function pipeThrough(bytes, stream) {
    const response = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await response.arrayBuffer());
  }

  // "" for the defaults themselves.
  async function encodeTuning(text) {
    if (text === page.defaultIni) return "";
    const base = page.defaultIni.split("\n");
    const lines = text.split("\n");
    const edits = lineEdits(base, lines);
    const changed = edits.reduce((n, edit) => n + edit.length - 2, 0);
    const json = JSON.stringify(changed > lines.length / 2 ? {text: text} : {edits: edits});
    const bytes = new TextEncoder().encode(json);
    if (typeof CompressionStream === "function") return "z" + toBase64Url(await pipeThrough(bytes, new CompressionStream("deflate-raw")));
    return "j" + toBase64Url(bytes);
  }

  async function decodeTuning(code) {
    let bytes = fromBase64Url(code.slice(1));
    if (code[0] === "z") bytes = await pipeThrough(bytes, new DecompressionStream("deflate-raw"));
    else if (code[0] !== "j") throw new Error("the link's tuning is in an unknown form");
    const tuning = JSON.parse(new TextDecoder().decode(bytes));
    if (typeof tuning.text === "string") return tuning.text;
    return applyEdits(page.defaultIni.split("\n"), tuning.edits).join("\n");
  }

  function addressParameters() {
    const parameters = new URLSearchParams(location.search);
    const hash = new URLSearchParams(location.hash.replace(/^#/, ""));
    for (const [key, value] of hash) parameters.set(key, value);
    return parameters;
  }

  let addressTimer = 0;
  function scheduleAddressUpdate() {
    clearTimeout(addressTimer);
    addressTimer = setTimeout(updateAddress, 300);
  }
  async function updateAddress() {
    const hash = new URLSearchParams();
    hash.set("scenario", $("scenario").value);
    if ($("fps").value !== "0") hash.set("fps", $("fps").value);
    if ($("compare").checked) hash.set("compare", "1");
    const code = await encodeTuning($("ini").value);
    if (code) hash.set("ini", code);
    const url = location.pathname + location.search + "#" + hash.toString();
    history.replaceState(null, "", url);
    return location.href;
  }

  // ---- The ini editor and its findings ----------------------------------

  let lintTimer = 0;
  function scheduleLint() {
    clearTimeout(lintTimer);
    lintTimer = setTimeout(lint, 120);
  }

  function lint() {
    clearTimeout(lintTimer);
    const text = toFile($("ini").value);
    const M = page.module;
    const result = JSON.parse(call("check_ini", "string", [INI_NAME, text, M.lengthBytesUTF8(text)]));
    showFindings(result);
    return result;
  }

  function showFindings(result) {
    const findings = result.findings || [];
    const summary = $("lint-summary");
    summary.textContent = findings.length ? findings.length + (findings.length === 1 ? " finding" : " findings") : "No findings";
    $("lint-load").textContent = result.summary || "";
    const pluginLines = result.pluginLines || [];
    $("plugin-lines-box").hidden = !pluginLines.length;
    $("plugin-lines").textContent = pluginLines.join("\n");
    summary.className = findings.length ? "flagged" : "clean";
    summary.dataset.findings = String(findings.length);
    const fileList = $("file-findings");
    fileList.textContent = "";
    const beside = $("line-findings");
    beside.textContent = "";
    const inner = document.createElement("div");
    inner.className = "inner";
    beside.appendChild(inner);
    const flagged = new Map();  // line -> its findings' texts
    for (const finding of findings) {
      if (finding.line > 0) {
        if (!flagged.has(finding.line)) flagged.set(finding.line, []);
        flagged.get(finding.line).push(finding.text);
      } else {
        const item = document.createElement("li");
        item.className = "finding";
        item.textContent = finding.text;
        fileList.appendChild(item);
      }
    }
    // One box beside each line, holding all of the line's findings.
    for (const [line, texts] of flagged) {
      const item = document.createElement("div");
      item.className = "finding";
      item.dataset.line = String(line);
      item.textContent = texts.join(" · ");
      item.title = texts.join("\n");
      item.style.top = (4 + (line - 1) * lineHeight()) + "px";
      item.addEventListener("click", () => selectLine(line));
      inner.appendChild(item);
    }
    page.flaggedLines = flagged;
    $("editor").classList.toggle("with-line-findings", flagged.size > 0);
    drawGutter(true);
    syncScroll();
  }

  function lineHeight() {
    const value = parseFloat(getComputedStyle($("editor")).lineHeight);
    return Number.isFinite(value) && value > 0 ? value : 18;
  }

  let gutterLines = -1;
  function drawGutter(force) {
    const lines = $("ini").value.split("\n").length;
    if (!force && lines === gutterLines) return;
    gutterLines = lines;
    const gutter = $("gutter");
    gutter.textContent = "";
    const flagged = page.flaggedLines || new Set();
    let run = "";
    for (let n = 1; n <= lines; ++n) {
      if (!flagged.has(n)) { run += n + "\n"; continue; }
      gutter.appendChild(document.createTextNode(run));
      run = "";
      const mark = document.createElement("span");
      mark.className = "flagged";
      mark.textContent = n + "\n";
      gutter.appendChild(mark);
    }
    gutter.appendChild(document.createTextNode(run + "\n\n"));
  }

  function syncScroll() {
    const editor = $("ini");
    $("gutter").scrollTop = editor.scrollTop;
    const inner = $("line-findings").firstChild;
    if (inner) inner.style.transform = "translateY(" + (-editor.scrollTop) + "px)";
  }

  function selectLine(line) {
    const editor = $("ini");
    const lines = editor.value.split("\n");
    let start = 0;
    for (let i = 0; i < line - 1 && i < lines.length; ++i) start += lines[i].length + 1;
    const end = start + (lines[line - 1] || "").length;
    editor.focus();
    editor.setSelectionRange(start, end);
    editor.scrollTop = Math.max(0, (line - 6) * lineHeight());
    syncScroll();
  }

  function setEditorText(text, origin) {
    $("ini").value = text;
    $("ini-origin").textContent = origin;
    drawGutter(true);
    lint();
    markStale();
  }

  function onEdit() {
    drawGutter(false);
    scheduleLint();
    scheduleAddressUpdate();
    markStale();
  }

  // ---- Runs --------------------------------------------------------------

  // One run through the plug-in in the page's file system, with its sound,
  // its HUD pictures and its moments read out before the next run replaces
  // them.
  function runOnce(scenario, text, folder, fps) {
    const M = page.module;
    const started = performance.now();
    const result = JSON.parse(call("run", "string", [scenario, toFile(text), folder, fps]));
    result.runMs = performance.now() - started;
    if (result.error) throw new Error(result.error);
    const frames = M._studio_sound_frames();
    const at = M._studio_sound_samples() >> 1;
    result.soundSamples = M.HEAP16.slice(at, at + frames * 2);
    result.hud = [];
    const count = M._studio_hud_count();
    for (let i = 0; i < count; ++i) result.hud.push({t: M._studio_hud_time(i), svg: M.UTF8ToString(M._studio_hud_svg(i))});
    result.moments = result.screens.filter((s) => s.written).map((s) => ({
      atS: s.atS, frameEndS: s.frameEndS, svg: M.FS.readFile(s.file, {encoding: "utf8"})}));
    try {
      result.wav = M.FS.readFile(result.folder + "/sound.wav");
    } catch (error) {
      result.wav = null;
    }
    result.text = text;
    result.totalMs = performance.now() - started;
    return result;
  }

  async function run() {
    const scenario = $("scenario").value;
    const compare = $("compare").checked;
    const text = $("ini").value;
    const fps = Number($("fps").value);
    stopSound();
    setState("running");
    $("run-button").disabled = true;
    status("Running " + scenario + "…");
    await nextPaint();
    try {
      const tuned = runOnce(scenario, text, "tuned", fps);
      let defaults = null;
      if (compare) {
        status("Running " + scenario + " with the defaults…");
        await nextPaint();
        defaults = runOnce(scenario, page.defaultIni, "defaults", fps);
        // The picture `skyvette sim --compare` draws of the two runs.
        if (page.module._studio_compare_svg) {
          tuned.compareSvg = call("compare_svg", "string", ["tuned", "this tuning", "defaults", "the defaults"]);
        }
      }
      page.runs = [tuned, defaults];
      page.shownText = text;
      showResults();
      document.body.dataset.runMs = tuned.totalMs.toFixed(0);
      status("Done: " + scenario + ", " + tuned.endS.toFixed(2) + " s of game time in " + (tuned.totalMs / 1000).toFixed(2) + " s" +
             (compare ? ", and with the defaults in " + (defaults.totalMs / 1000).toFixed(2) + " s." : "."));
      setState("done");
    } catch (error) {
      fail("The run failed: " + (error && error.message || error));
    } finally {
      $("run-button").disabled = false;
    }
  }

  function markStale() {
    const info = $("run-info");
    if (page.shownText === null) return;
    const stale = $("ini").value !== page.shownText;
    info.dataset.stale = stale ? "1" : "0";
    info.textContent = stale ? "The tuning changed since this run: press Run to see it." : runInfoText();
  }

  function runInfoText() {
    const tuned = page.runs[0];
    if (!tuned) return "";
    const passed = tuned.checks.filter((c) => c.passed).length;
    return tuned.scenario + ": " + tuned.frames + " frames, " + tuned.endS.toFixed(2) + " s of game time, run in " +
           (tuned.totalMs / 1000).toFixed(2) + " s (sound included); " + passed + " of " + tuned.checks.length + " checks passed.";
  }

  // ---- Results -----------------------------------------------------------

  let plots = null;

  // The water rescue's phases of the runs as one list of names, in the order
  // the runs first went through them (each run numbers its own).
  function rescuePhasesOf(runs) {
    const names = [];
    for (const runResult of runs) {
      for (const name of (runResult && runResult.rescuePhases) || []) if (!names.includes(name)) names.push(name);
    }
    return names;
  }

  function trackOf(run, name, label, phases) {
    if (!run) return null;
    const own = run.rescuePhases || [];
    const rescue = (run.track.rescue || []).map((i) => (i === null || i < 0 || i >= own.length ? null : phases.indexOf(own[i])));
    return {name: name, label: label, t: run.track.t,
            values: {height: run.track.height, speed: run.track.speed, mode: run.track.mode.map((m) => (m < 0 ? null : m)),
                     gas: run.track.gas || [], rescue: rescue}};
  }

  function showResults() {
    const [tuned, defaults] = page.runs;
    $("results").hidden = false;
    $("run-info").textContent = runInfoText();
    $("run-info").dataset.stale = "0";
    const notes = $("notes");
    notes.textContent = tuned.notes ? "Settings the scenario needs:\n" + tuned.notes.trim() : "";
    notes.hidden = !tuned.notes;

    // The plots of what the runs carry: the gas level and the rescue's
    // phases only when the plug-in published them.
    const phases = rescuePhasesOf([tuned, defaults]);
    const hasGas = [tuned, defaults].some((r) => r && (r.track.gas || []).some((g) => g !== null));
    $("plots").textContent = "";
    plots = new PlotGroup($("plots"), {onPick: (t) => showHudAt(t)});
    plots.add("height", {title: "Height above rest", unit: "m", floor: 0});
    plots.add("speed", {title: "Speed", unit: "m/s", floor: 0});
    plots.add("mode", {title: "Flight mode", steps: tuned.modeNames && tuned.modeNames.length ? tuned.modeNames : MODE_NAMES_FALLBACK});
    if (hasGas) plots.add("gas", {title: "Gas", unit: "%", floor: 0});
    if (phases.length > 1) plots.add("rescue", {title: "Water rescue", steps: phases});
    plots.setTracks([trackOf(tuned, "tuned", "This tuning", phases), trackOf(defaults, "defaults", "Defaults", phases)]);

    showSummary(tuned, defaults);
    const checks = $("checks");
    checks.textContent = "";
    for (const check of tuned.checks) {
      const item = document.createElement("li");
      item.textContent = check.text;
      if (!check.passed) item.className = "failed";
      checks.appendChild(item);
    }
    const passed = tuned.checks.filter((c) => c.passed).length;
    $("checks-title").textContent = "Checks of the scenario: " + passed + " of " + tuned.checks.length + " passed";

    $("log").textContent = tuned.log;

    $("play-defaults").hidden = !defaults;
    $("hud-run").hidden = !defaults;
    if (!defaults) $("hud-run").value = "0";
    page.hudRun = Number($("hud-run").value);
    $("sound-info").textContent = tuned.sound.frames
        ? (tuned.sound.frames / tuned.sound.rateHz).toFixed(2) + " s at " + tuned.sound.rateHz + " Hz stereo, heard from the game's camera; " +
          tuned.sound.sounds + " of 50 sounds of the pack loaded."
        : "The run made no sound.";
    const download = $("sound-download");
    if (download.href) URL.revokeObjectURL(download.href);
    if (tuned.wav) download.href = URL.createObjectURL(new Blob([tuned.wav], {type: "audio/wav"}));
    download.hidden = !tuned.wav;
    const comparePicture = $("compare-download");
    if (comparePicture.href) URL.revokeObjectURL(comparePicture.href);
    comparePicture.hidden = !tuned.compareSvg;
    if (tuned.compareSvg) comparePicture.href = URL.createObjectURL(new Blob([tuned.compareSvg], {type: "image/svg+xml"}));
    showHudRun();
    // The screen at the run's highest point, where the HUD has most to say.
    let highest = 0;
    tuned.track.height.forEach((h, i) => { if (h > tuned.track.height[highest]) highest = i; });
    if (tuned.track.t.length) showHudAt(tuned.track.t[highest]);
    showMoments(tuned);
  }

  // The summary's figures side by side, each row keyed as the tools' summary
  // keys it ("peak-height", ...), each cell holding its number in data-value;
  // the differing settings listed under their figure.
  function showSummary(tuned, defaults) {
    const table = $("summary");
    table.textContent = "";
    const runs = defaults ? [tuned, defaults] : [tuned];
    const head = table.createTHead().insertRow();
    const corner = document.createElement("th");
    corner.textContent = "Figure";
    head.appendChild(corner);
    runs.forEach((_, index) => {
      const th = document.createElement("th");
      th.className = "run-" + index;
      th.textContent = index === 0 ? "This tuning" : "Defaults";
      head.appendChild(th);
    });
    const body = table.createTBody();
    tuned.summary.figures.forEach((figure, f) => {
      const row = body.insertRow();
      row.dataset.key = figure.key;
      const name = document.createElement("th");
      name.textContent = figure.label.charAt(0).toUpperCase() + figure.label.slice(1);
      row.appendChild(name);
      runs.forEach((runResult, index) => {
        const own = runResult.summary.figures[f];
        const cell = row.insertCell();
        cell.className = "run-" + index + (own.key === "settings" ? "" : " number");
        cell.dataset.value = own.value === null || own.value === undefined ? "" : String(own.value);
        cell.textContent = own.text;
        if (own.key !== "settings" || !runResult.summary.settings.length) return;
        const list = document.createElement("ul");
        for (const line of runResult.summary.settings) {
          const item = document.createElement("li");
          item.textContent = line;
          list.appendChild(item);
        }
        if (runResult.summary.settingsMore > 0) {
          const item = document.createElement("li");
          item.textContent = "and " + runResult.summary.settingsMore + " more";
          list.appendChild(item);
        }
        cell.appendChild(list);
      });
    });
  }

  function svgUrl(svg) { return "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg); }

  function showHudRun() {
    const runResult = page.runs[page.hudRun] || page.runs[0];
    const scrubber = $("hud-scrubber");
    scrubber.max = String(Math.max(0, runResult.hud.length - 1));
    showHudIndex(Math.min(Number(scrubber.value), runResult.hud.length - 1));
  }

  function showHudIndex(index) {
    const runResult = page.runs[page.hudRun] || page.runs[0];
    if (!runResult || !runResult.hud.length) return;
    index = Math.max(0, Math.min(index, runResult.hud.length - 1));
    const picture = runResult.hud[index];
    $("hud-scrubber").value = String(index);
    $("hud-time").textContent = picture.t.toFixed(2) + " s";
    let image = $("hud").firstChild;
    if (!image) {
      image = document.createElement("img");
      image.alt = "The screen as the player saw it";
      $("hud").appendChild(image);
    }
    image.src = svgUrl(picture.svg);
    if (plots) plots.setCursor(picture.t);
  }

  function showHudAt(t) {
    const runResult = page.runs[page.hudRun] || page.runs[0];
    if (!runResult || !runResult.hud.length) return;
    const times = runResult.hud.map((h) => h.t);
    showHudIndex(PlotGroup.sampleAt(times, t + 1e-6));
  }

  function showMoments(runResult) {
    const moments = $("moments");
    moments.textContent = "";
    for (const moment of runResult.moments) {
      const figure = document.createElement("figure");
      const image = document.createElement("img");
      image.src = svgUrl(moment.svg);
      image.alt = "The screen at " + moment.frameEndS.toFixed(2) + " s";
      figure.appendChild(image);
      const caption = document.createElement("figcaption");
      caption.textContent = moment.frameEndS.toFixed(2) + " s";
      figure.appendChild(caption);
      figure.addEventListener("click", () => { page.hudRun = 0; $("hud-run").value = "0"; showHudRun(); showHudAt(moment.frameEndS); });
      moments.appendChild(figure);
    }
  }

  // ---- Sound -------------------------------------------------------------

  function audioContext() {
    if (!page.audio) page.audio = new AudioContext({sampleRate: 48000});
    if (page.audio.state === "suspended") page.audio.resume();
    return page.audio;
  }

  function stopSound() {
    if (!page.playing) return;
    const playing = page.playing;
    page.playing = null;
    delete document.body.dataset.playing;
    try { playing.source.stop(); } catch (error) { /* already ended */ }
  }

  function playRun(index) {
    const runResult = page.runs[index];
    if (!runResult || !runResult.soundSamples.length) return;
    stopSound();
    const context = audioContext();
    if (!runResult.buffer) {
      const samples = runResult.soundSamples;
      const frames = samples.length / 2;
      const buffer = context.createBuffer(2, frames, runResult.sound.rateHz);
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      runResult.buffer = buffer;
    }
    const source = context.createBufferSource();
    source.buffer = runResult.buffer;
    source.connect(context.destination);
    const startS = runResult.sound.startS || 0;
    let fromS = 0;
    if ($("play-from-cursor").checked) {
      const hud = (page.runs[page.hudRun] || runResult).hud[Number($("hud-scrubber").value)];
      if (hud) fromS = Math.max(0, hud.t - startS);
    }
    source.start(0, Math.min(fromS, runResult.buffer.duration));
    const playing = {source: source, startedAt: context.currentTime, fromS: fromS, startS: startS, run: index};
    page.playing = playing;
    document.body.dataset.playing = index === 0 ? "tuned" : "defaults";
    source.onended = () => {
      if (page.playing !== playing) return;
      page.playing = null;
      delete document.body.dataset.playing;
    };
    const follow = () => {
      if (page.playing !== playing) return;
      const t = playing.startS + playing.fromS + (context.currentTime - playing.startedAt);
      if (page.hudRun !== index && page.runs[index]) { page.hudRun = index; $("hud-run").value = String(index); }
      showHudAt(t);
      requestAnimationFrame(follow);
    };
    requestAnimationFrame(follow);
  }

  // ---- The sound pack ----------------------------------------------------

  function showPack(sounds, ms) {
    const M = page.module;
    const list = $("pack-list");
    list.textContent = "";
    const pack = JSON.parse(call("pack", "string", []));
    $("pack-info").textContent = sounds + " of " + pack.length + " sounds synthesized in the page in " + (ms / 1000).toFixed(2) +
        " s by the pack's own recipes; the runs load them as the plug-in loads Skyvette\\sfx\\.";
    for (const sound of pack) {
      const item = document.createElement("li");
      const play = document.createElement("button");
      play.type = "button";
      play.textContent = "▶";
      play.title = "Play " + sound.file;
      play.addEventListener("click", async () => {
        const context = audioContext();
        const bytes = M.FS.readFile("/studio/sfx/" + sound.file);
        const buffer = await context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
        stopSound();
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(context.destination);
        source.start();
        page.playing = {source: source, run: -1};
      });
      const name = document.createElement("span");
      name.className = "name";
      name.textContent = sound.name;
      const link = document.createElement("a");
      link.textContent = sound.file;
      link.download = sound.file;
      link.href = "#";
      link.addEventListener("click", (event) => {
        if (link.dataset.ready) return;
        event.preventDefault();
        const url = URL.createObjectURL(new Blob([M.FS.readFile("/studio/sfx/" + sound.file)], {type: "audio/wav"}));
        page.packUrls.push(url);
        link.href = url;
        link.dataset.ready = "1";
        link.click();
      });
      item.append(play, name, link);
      list.appendChild(item);
    }
  }

  // ---- Files -------------------------------------------------------------

  function saveIni() {
    const blob = new Blob([toFile($("ini").value)], {type: "text/plain"});
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = INI_NAME;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // The file's own bytes go to the linter first, for what only they show
  // (UTF-16, CR line ends, NUL bytes); the editor then holds them as text.
  function openIni(file) {
    const reader = new FileReader();
    reader.onload = () => {
      const bytes = new Uint8Array(reader.result);
      const check = JSON.parse(call("check_ini", "string", [file.name, bytes, bytes.length]));
      const encoding = (check.findings || []).filter((f) => f.kind === "encoding").map((f) => f.text);
      // UTF-16 by its mark, or without one by the zero byte beside the first letter.
      const utf16 = bytes[0] === 0xff && bytes[1] === 0xfe ? "utf-16le" : bytes[0] === 0xfe && bytes[1] === 0xff ? "utf-16be"
                  : bytes.length > 1 && bytes[0] !== 0 && bytes[1] === 0 ? "utf-16le"
                  : bytes.length > 1 && bytes[0] === 0 && bytes[1] !== 0 ? "utf-16be" : "";
      const text = new TextDecoder(utf16 || "utf-8").decode(bytes).replace(/\u0000/g, "");
      setEditorText(fromFile(text), "Opened " + file.name + "." +
                    (encoding.length ? " As saved, the file has these problems (Save writes it as UTF-8 with Windows line ends): " +
                                       encoding.join(" ") : ""));
      scheduleAddressUpdate();
    };
    reader.readAsArrayBuffer(file);
  }

  async function copyLink() {
    const url = await updateAddress();
    try {
      await navigator.clipboard.writeText(url);
      status("The link to this tuning is on the clipboard.");
    } catch (error) {
      prompt("The link to this tuning:", url);
    }
  }

  // ---- Start -------------------------------------------------------------

  async function start() {
    if (typeof SkyvetteStudio !== "function") {
      fail("skyvette_studio.js did not load: keep it beside index.html.");
      return;
    }
    let module;
    try {
      module = await SkyvetteStudio({
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onAbort: (what) => fail("The plug-in's code stopped: " + what),
      });
    } catch (error) {
      fail("The plug-in's code did not load: " + (error && error.message || error));
      return;
    }
    page.module = module;
    $("version").textContent = call("version", "string", []);
    page.defaultIni = fromFile(call("default_ini", "string", []));
    page.scenarios = JSON.parse(call("scenarios", "string", []));

    status("Synthesizing the sound pack…");
    await nextPaint();
    const packStarted = performance.now();
    const sounds = module._studio_synthesize_pack();
    showPack(sounds, performance.now() - packStarted);

    const parameters = addressParameters();
    const select = $("scenario");
    for (const scenario of page.scenarios) {
      const option = document.createElement("option");
      option.value = scenario.name;
      option.textContent = scenario.name + " (" + scenario.durationS.toFixed(1) + " s)";
      select.appendChild(option);
    }
    const wanted = parameters.get("scenario");
    if (wanted && !page.scenarios.some((s) => s.name === wanted)) {
      fail("No scenario '" + wanted + "'; these are built in: " + page.scenarios.map((s) => s.name).join(", "));
      return;
    }
    select.value = wanted || (page.scenarios.some((s) => s.name === "demo") ? "demo" : page.scenarios[0].name);
    const showSummaryLine = () => {
      const scenario = page.scenarios.find((s) => s.name === select.value);
      $("scenario-summary").textContent = scenario ? scenario.summary : "";
    };
    showSummaryLine();
    $("compare").checked = parameters.get("compare") === "1";
    const fps = parameters.get("fps");
    if (fps !== null) {
      if (![...$("fps").options].some((o) => o.value === fps)) {
        fail("No frame rate '" + fps + "'; the page offers " + [...$("fps").options].map((o) => o.value).join(", ") + ".");
        return;
      }
      $("fps").value = fps;
    }

    const code = parameters.get("ini");
    if (code) {
      try {
        setEditorText(await decodeTuning(code), "The tuning from the link.");
      } catch (error) {
        setEditorText(page.defaultIni, "The generated defaults.");
        fail("The link's tuning could not be read (" + error.message + "); the editor holds the defaults.");
        return;
      }
    } else {
      setEditorText(page.defaultIni, "The generated defaults of " + $("version").textContent + ".");
    }

    const editor = $("ini");
    editor.addEventListener("input", onEdit);
    editor.addEventListener("scroll", syncScroll);
    editor.addEventListener("keydown", (event) => {
      if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) { event.preventDefault(); run(); }
    });
    select.addEventListener("change", () => { showSummaryLine(); scheduleAddressUpdate(); });
    $("compare").addEventListener("change", scheduleAddressUpdate);
    $("fps").addEventListener("change", scheduleAddressUpdate);
    $("run-button").addEventListener("click", run);
    $("ini-save").addEventListener("click", saveIni);
    $("ini-open").addEventListener("change", (event) => { if (event.target.files[0]) openIni(event.target.files[0]); event.target.value = ""; });
    $("ini-reset").addEventListener("click", () => { setEditorText(page.defaultIni, "The generated defaults."); scheduleAddressUpdate(); });
    $("ini-scenario").addEventListener("click", () => {
      const scenario = page.scenarios.find((s) => s.name === select.value);
      setEditorText(fromFile(scenario.settings), "The Skyvette.ini " + scenario.name + " runs with when it is given none (skyvette sim " +
                    scenario.name + ").");
      scheduleAddressUpdate();
    });
    $("copy-link").addEventListener("click", copyLink);
    $("play-tuned").addEventListener("click", () => playRun(0));
    $("play-defaults").addEventListener("click", () => playRun(1));
    $("play-stop").addEventListener("click", stopSound);
    $("hud-scrubber").addEventListener("input", (event) => showHudIndex(Number(event.target.value)));
    $("hud-run").addEventListener("change", (event) => { page.hudRun = Number(event.target.value); showHudRun(); });
    $("hud-actual-size").addEventListener("change", (event) => $("hud").classList.toggle("actual-size", event.target.checked));
    $("run-button").disabled = false;

    status("Ready: pick a scenario and press Run.");
    setState("ready");
    if (parameters.get("autorun") === "1") await run();
  }

  // For the browser's console (and the page's tests): the plug-in's module and the shown runs.
  window.studio = page;

  start();
})();
