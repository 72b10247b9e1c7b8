// Small SVG line plots over a shared time axis, for the studio page: one
// plot per quantity (height, speed, flight mode), one track per run, a
// crosshair that follows the pointer in every plot at once and a readout of
// each track's value at that time.
//
//   const plots = new PlotGroup(container, {onPick: (t) => ...});
//   plots.add("height", {title: "Height above rest", unit: "m"});
//   plots.add("mode", {title: "Flight mode", steps: ["GROUND", "HOP", ...]});
//   plots.setTracks([{name: "tuned", label: "This tuning", t: [...], values: {height: [...], ...}}, ...]);
//   plots.setCursor(8.5);   // a crosshair at 8.5 s (the sound's playhead, the scrubber)
"use strict";

(function (global) {
  const SVG = "http://www.w3.org/2000/svg";
  const MARGIN = {left: 64, right: 14, top: 24, bottom: 26};

  function element(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const key in attributes) node.setAttribute(key, attributes[key]);
    if (parent) parent.appendChild(node);
    return node;
  }

  // Round tick steps (1, 2, 5 times a power of ten) giving about `count` ticks.
  function ticks(low, high, count) {
    const span = high - low;
    if (!(span > 0)) return [low];
    const raw = span / count;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) || raw;
    const out = [];
    for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-6; v += step) out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
    return out;
  }

  // The index of the last sample at or before `t` (samples in time order).
  function sampleAt(times, t) {
    let low = 0;
    let high = times.length - 1;
    if (high < 0) return -1;
    if (t <= times[0]) return 0;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (times[middle] <= t) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  function formatValue(value, plot) {
    if (value === null || value === undefined || Number.isNaN(value)) return "–";
    if (plot.steps) return plot.steps[value] !== undefined ? plot.steps[value] : String(value);
    return value.toFixed(Math.abs(value) >= 100 ? 0 : 2) + (plot.unit ? " " + plot.unit : "");
  }

  class PlotGroup {
    constructor(container, options) {
      this.container = container;
      this.options = options || {};
      this.plots = [];
      this.tracks = [];
      this.cursor = null;
      this.width = 720;
      this.height = 150;
    }

    add(key, plot) {
      const figure = document.createElement("figure");
      figure.className = "plot";
      figure.dataset.plot = key;
      const svg = element("svg", {role: "img", "aria-label": plot.title});
      figure.appendChild(svg);
      const readout = document.createElement("figcaption");
      readout.className = "readout";
      figure.appendChild(readout);
      this.container.appendChild(figure);
      const entry = Object.assign({key: key, figure: figure, svg: svg, readout: readout}, plot);
      svg.addEventListener("pointermove", (event) => this.hover(entry, event));
      svg.addEventListener("pointerleave", () => this.hover(entry, null));
      svg.addEventListener("click", (event) => {
        const t = this.timeAt(entry, event);
        if (t !== null && this.options.onPick) this.options.onPick(t);
      });
      this.plots.push(entry);
      return entry;
    }

    // Tracks: [{name, label, t: [s...], values: {key: [...]}}]; the first is drawn solid, the others dashed.
    setTracks(tracks) {
      this.tracks = tracks.filter((track) => track && track.t && track.t.length > 0);
      let end = 0;
      for (const track of this.tracks) end = Math.max(end, track.t[track.t.length - 1]);
      this.endS = end > 0 ? end : 1;
      for (const plot of this.plots) this.draw(plot);
      this.showCursor(this.cursor);
    }

    setCursor(t) {
      this.cursor = t;
      this.showCursor(t);
    }

    x(t) { return MARGIN.left + (t / this.endS) * (this.width - MARGIN.left - MARGIN.right); }

    y(plot, value) {
      const inner = this.height - MARGIN.top - MARGIN.bottom;
      return MARGIN.top + inner - ((value - plot.low) / (plot.high - plot.low)) * inner;
    }

    draw(plot) {
      const svg = plot.svg;
      while (svg.firstChild) svg.removeChild(svg.firstChild);
      svg.setAttribute("viewBox", "0 0 " + this.width + " " + this.height);
      // The value range over every track, with a little room.
      let low = Infinity;
      let high = -Infinity;
      for (const track of this.tracks) {
        for (const v of track.values[plot.key] || []) {
          if (v === null || Number.isNaN(v)) continue;
          if (v < low) low = v;
          if (v > high) high = v;
        }
      }
      if (plot.steps) {
        low = 0;
        high = plot.steps.length - 1;
      } else {
        if (!Number.isFinite(low)) { low = 0; high = 1; }
        if (plot.floor !== undefined) low = Math.min(low, plot.floor);
        const room = (high - low) * 0.06 || 1;
        high += room;
        if (plot.floor === undefined || low < plot.floor) low -= room;
      }
      plot.low = low;
      plot.high = high;

      element("text", {x: MARGIN.left, y: 15, class: "plot-title"}, svg).textContent =
          plot.title + (plot.unit ? " [" + plot.unit + "]" : "");
      const grid = element("g", {class: "grid"}, svg);
      const values = plot.steps ? plot.steps.map((_, i) => i) : ticks(low, high, 4);
      for (const v of values) {
        const y = this.y(plot, v);
        element("line", {x1: MARGIN.left, x2: this.width - MARGIN.right, y1: y, y2: y}, grid);
        element("text", {x: MARGIN.left - 6, y: y + 4, class: "tick y"}, grid).textContent =
            plot.steps ? plot.steps[v] : String(Math.round(v * 100) / 100);
      }
      for (const t of ticks(0, this.endS, 10)) {
        const x = this.x(t);
        element("line", {x1: x, x2: x, y1: MARGIN.top, y2: this.height - MARGIN.bottom, class: "vertical"}, grid);
        element("text", {x: x, y: this.height - 8, class: "tick x"}, grid).textContent = t + " s";
      }

      this.tracks.forEach((track, index) => {
        const series = track.values[plot.key] || [];
        let d = "";
        let previousY = null;
        for (let i = 0; i < track.t.length; ++i) {
          const v = series[i];
          if (v === null || v === undefined || Number.isNaN(v)) { previousY = null; continue; }
          const x = this.x(track.t[i]).toFixed(1);
          const y = this.y(plot, v).toFixed(1);
          if (previousY === null) d += "M" + x + " " + y;
          else if (plot.steps) d += "H" + x + (y !== previousY ? "V" + y : "");
          else d += "L" + x + " " + y;
          previousY = y;
        }
        element("path", {d: d, class: "track track-" + index, "data-run": track.name}, svg);
      });

      plot.cursorLine = element("line", {class: "cursor", y1: MARGIN.top, y2: this.height - MARGIN.bottom,
                                         visibility: "hidden"}, svg);
      plot.hoverLine = element("line", {class: "hover", y1: MARGIN.top, y2: this.height - MARGIN.bottom,
                                        visibility: "hidden"}, svg);
      plot.dots = this.tracks.map((_, index) => element("circle", {r: 3.5, class: "dot track-" + index,
                                                                   visibility: "hidden"}, svg));
      this.showReadout(plot, null);
    }

    timeAt(plot, event) {
      const box = plot.svg.getBoundingClientRect();
      if (!box.width) return null;
      const x = ((event.clientX - box.left) / box.width) * this.width;
      const t = ((x - MARGIN.left) / (this.width - MARGIN.left - MARGIN.right)) * this.endS;
      return Math.min(Math.max(t, 0), this.endS);
    }

    hover(source, event) {
      const t = event ? this.timeAt(source, event) : null;
      for (const plot of this.plots) {
        if (!plot.hoverLine) continue;
        if (t === null) {
          plot.hoverLine.setAttribute("visibility", "hidden");
          plot.dots.forEach((dot) => dot.setAttribute("visibility", "hidden"));
          this.showReadout(plot, this.cursor);
          continue;
        }
        const x = this.x(t);
        plot.hoverLine.setAttribute("x1", x);
        plot.hoverLine.setAttribute("x2", x);
        plot.hoverLine.setAttribute("visibility", "visible");
        this.tracks.forEach((track, index) => {
          const i = sampleAt(track.t, t);
          const v = i >= 0 ? (track.values[plot.key] || [])[i] : null;
          const dot = plot.dots[index];
          if (v === null || v === undefined || Number.isNaN(v)) {
            dot.setAttribute("visibility", "hidden");
            return;
          }
          dot.setAttribute("cx", this.x(track.t[i]));
          dot.setAttribute("cy", this.y(plot, v));
          dot.setAttribute("visibility", "visible");
        });
        this.showReadout(plot, t);
      }
      if (this.options.onHover) this.options.onHover(t);
    }

    showCursor(t) {
      for (const plot of this.plots) {
        if (!plot.cursorLine) continue;
        if (t === null || t === undefined) {
          plot.cursorLine.setAttribute("visibility", "hidden");
          continue;
        }
        const x = this.x(Math.min(t, this.endS));
        plot.cursorLine.setAttribute("x1", x);
        plot.cursorLine.setAttribute("x2", x);
        plot.cursorLine.setAttribute("visibility", "visible");
        if (plot.hoverLine.getAttribute("visibility") !== "visible") this.showReadout(plot, t);
      }
    }

    showReadout(plot, t) {
      const readout = plot.readout;
      readout.textContent = "";
      if (t === null || t === undefined) {
        readout.textContent = this.tracks.length ? "Point at a plot to read its values; click to see the screen then." : "";
        return;
      }
      const time = document.createElement("span");
      time.className = "time";
      time.textContent = t.toFixed(2) + " s";
      readout.appendChild(time);
      this.tracks.forEach((track, index) => {
        const i = sampleAt(track.t, t);
        const v = i >= 0 ? (track.values[plot.key] || [])[i] : null;
        const item = document.createElement("span");
        item.className = "value track-" + index;
        item.dataset.run = track.name;
        item.textContent = track.label + ": " + formatValue(v, plot);
        readout.appendChild(item);
      });
    }
  }

  global.PlotGroup = PlotGroup;
  global.PlotGroup.sampleAt = sampleAt;
})(window);
