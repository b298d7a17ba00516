// What the tests read off a screenshot: the sun on the rows through the picture's
// middle, its glow beside it, the panel's blue slider, and how much two pictures differ.
// With the pitch at 0 the sun's centre stays on the middle rows; the panel (top left)
// and the planet (below the sun's equator) never reach them.

export function colourAt(image, x, y) {
  const i = (y * image.width + x) * 4;
  return [image.data[i] / 255, image.data[i + 1] / 255, image.data[i + 2] / 255];
}

export function luminance(image, x, y) {
  const [r, g, b] = colourAt(image, x, y);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const brightLuminance = 0.25;

// The bright runs on row y, left to right, as [start, end) in pixels. Gaps of a few
// pixels do not end a run: the sun's darker patches dip below the threshold here and there.
function brightRuns(image, y) {
  const bridgedGap = 6;
  const runs = [];
  let lastBright = -1;
  for (let x = 0; x < image.width; ++x) {
    if (luminance(image, x, y) <= brightLuminance) continue;
    if (runs.length > 0 && x - lastBright <= bridgedGap + 1) runs.at(-1).end = x + 1;
    else runs.push({ start: x, end: x + 1 });
    lastBright = x;
  }
  return runs;
}

function widestBrightRun(image, y) {
  return brightRuns(image, y).reduce((best, run) => (run.end - run.start > best.end - best.start ? run : best),
    { start: 0, end: 0 });
}

// The sun's widest bright run across the middle rows (a fortieth of the height either
// side of the middle): its width and where its middle is, averaged over the rows.
export function measureSun(image) {
  const middle = Math.floor(image.height / 2);
  const band = Math.max(1, Math.round(image.height / 40));
  let width = 0;
  let centreX = 0;
  let rows = 0;
  for (let y = middle - band; y <= middle + band; ++y) {
    const run = widestBrightRun(image, y);
    width += run.end - run.start;
    centreX += (run.start + run.end) / 2;
    ++rows;
  }
  return { width: width / rows, centreX: centreX / rows, centreY: middle };
}

// The sun's height over its width, from the second moments of its bright pixels below
// the middle row (the panel is above it): for a disc they are the same across as down,
// for a stretched one they are not. Sums over the whole half-disc hardly notice the
// glow's blobs at the rim, which make any one row's width, and so any reading from a
// few rows, wrong by several per cent. Only the sun's own pixels count: row by row down
// from the middle, the runs that touch the span of the row above. The planet's lit rim,
// which lies beside the sun's lower half for a minute when the orbit brings the planet
// past the camera (some three minutes after the start), is not part of it.
// The page's line of controls lies over the sun's bottom: the picture must be taken
// without it (see sunAfterFrames).
export function sunRoundness(image, sun) {
  const reach = Math.round(0.75 * sun.width);
  const left = Math.max(0, Math.round(sun.centreX - reach));
  const right = Math.min(image.width, Math.round(sun.centreX + reach) + 1);
  let above = widestBrightRun(image, sun.centreY);
  let across = 0;
  let down = 0;
  for (let dy = 0; dy <= reach && sun.centreY + dy < image.height; ++dy) {
    const y = sun.centreY + dy;
    // On the middle row the widest run touches only itself.
    const touching = brightRuns(image, y).filter((r) => r.start < above.end && r.end > above.start);
    if (touching.length === 0) break;
    const run = { start: touching[0].start, end: touching.at(-1).end };
    for (let x = Math.max(left, run.start); x < Math.min(right, run.end); ++x) {
      if (luminance(image, x, y) > brightLuminance) {
        across += (x - sun.centreX) ** 2;
        down += dy * dy;
      }
    }
    above = run;
  }
  return across > 0 ? Math.sqrt(down / across) : Infinity;
}

// Mean luminance of a few pixels on the middle row, `distance` pixels beyond the
// sun's right edge (`side` 1) or its left (-1): where the glow is, if there is one.
export function glowBeside(image, sun, distance, side = 1) {
  const x = Math.round(sun.centreX + side * (sun.width / 2 + distance));
  let sum = 0;
  let count = 0;
  for (let dy = -2; dy <= 2; ++dy) {
    if (x >= 0 && x < image.width) {
      sum += luminance(image, x, sun.centreY + dy);
      ++count;
    }
  }
  return count > 0 ? sum / count : 0;
}

// The panel is found by its blue, in the picture's top third and left two thirds.
function panelBlue(image, x, y) {
  const [r, , b] = colourAt(image, x, y);
  return b > r + 0.12;
}

// The widest run of the panel's blue on row y as { left, right } (inclusive), or null.
// Of two runs as wide, the first.
function widestBlueRun(image, y) {
  const right = Math.floor((image.width * 2) / 3);
  let best = null;
  let start = -1;
  for (let x = 0; x <= right; ++x) {
    const inside = x < right && panelBlue(image, x, y);
    if (inside && start < 0) {
      start = x;
    } else if (!inside && start >= 0) {
      if (!best || x - start > best.right - best.left + 1) best = { left: start, right: x - 1 };
      start = -1;
    }
  }
  return best;
}

// The bands of rows, top to bottom, whose widest blue run is at least `shortestRun`
// pixels long: the title bar while the panel has the focus, then the slider's frame.
// Each as { top, bottom } (inclusive).
function blueBands(image, shortestRun) {
  const bands = [];
  let inBand = false;
  for (let y = 0; y < Math.floor(image.height / 3); ++y) {
    const run = widestBlueRun(image, y);
    const wide = run !== null && run.right - run.left + 1 >= shortestRun;
    if (wide && !inBand) bands.push({ top: y, bottom: y });
    else if (wide) bands.at(-1).bottom = y;
    inBand = wide;
  }
  return bands;
}

// The panel's slider: the lowest band of blue rows over 100 pixels wide. Returns its
// middle row and the run's ends there as { y, left, right, top, bottom }, or null.
export function findSliderFrame(image) {
  const lowest = blueBands(image, 101).at(-1);
  if (!lowest) return null;
  const y = Math.round((lowest.top + lowest.bottom) / 2);
  return { y, ...widestBlueRun(image, y), top: lowest.top, bottom: lowest.bottom };
}

// Pixels inside `box` (left, top, right, bottom; right and bottom excluded) whose colour
// differs clearly between two pictures of the same size, skipping those `skip` says to.
export function changedPixels(a, b, box, skip = () => false) {
  let changed = 0;
  for (let y = Math.max(0, box.top); y < Math.min(a.height, box.bottom); ++y) {
    for (let x = Math.max(0, box.left); x < Math.min(a.width, box.right); ++x) {
      if (skip(x, y)) continue;
      const ca = colourAt(a, x, y);
      const cb = colourAt(b, x, y);
      if (Math.max(...ca.map((v, i) => Math.abs(v - cb[i]))) > 0.08) ++changed;
    }
  }
  return changed;
}

// The bounding box of what is lit (luminance above 0.1) in `zone`, skipping what
// `skip` says to: { left, top, right, bottom } with right and bottom excluded, or null.
export function litBox(image, zone, skip = () => false) {
  let box = null;
  for (let y = Math.max(0, zone.top); y < Math.min(image.height, zone.bottom); ++y) {
    for (let x = Math.max(0, zone.left); x < Math.min(image.width, zone.right); ++x) {
      if (skip(x, y) || luminance(image, x, y) <= 0.1) continue;
      box ??= { left: x, top: y, right: x + 1, bottom: y + 1 };
      box.left = Math.min(box.left, x);
      box.top = Math.min(box.top, y);
      box.right = Math.max(box.right, x + 1);
      box.bottom = Math.max(box.bottom, y + 1);
    }
  }
  return box;
}

// How grainy the lit part of `box` is: the mean colour difference between lit pixels
// and their right-hand neighbours. It does not care where a pattern sits, only how fine
// it is, so a slowly turning planet keeps its value.
export function graininess(image, box) {
  let sum = 0;
  let count = 0;
  for (let y = Math.max(0, box.top); y < Math.min(image.height, box.bottom); ++y) {
    for (let x = Math.max(0, box.left); x + 1 < Math.min(image.width, box.right); ++x) {
      if (luminance(image, x, y) <= 0.1 || luminance(image, x + 1, y) <= 0.1) continue;
      const a = colourAt(image, x, y);
      const b = colourAt(image, x + 1, y);
      sum += Math.max(...a.map((v, i) => Math.abs(v - b[i])));
      ++count;
    }
  }
  return count > 0 ? sum / count : 0;
}

export function describeSun(sun) {
  return `{width ${sun.width.toFixed(1)}, centre ${sun.centreX.toFixed(1)}}`;
}

// The panel's title bar and slider frame: the first and the last band of blue rows with
// a run at least `shortestRun` pixels long, the title bar being there while the panel
// has the focus, as it has from the start. Each band's left and right come from its
// second row, above the text. Returns { title, slider } as { left, right, top, bottom }
// (all inclusive), or null.
export function findPanelBands(image, shortestRun) {
  const bands = blueBands(image, shortestRun);
  if (bands.length < 2) return null;
  const [title, slider] = [bands[0], bands.at(-1)].map((band) => ({
    ...(widestBlueRun(image, band.top + 1) ?? { left: 0, right: -1 }),
    ...band,
  }));
  return { title, slider };
}

// The slider's grab inside its frame: the brightest blue there, brighter than the
// frame under the pointer or held. Its middle column, or null.
export function grabMiddle(image, slider) {
  let left = null;
  let right = null;
  for (let y = slider.top; y <= slider.bottom; ++y) {
    for (let x = slider.left; x <= slider.right; ++x) {
      const [r, , b] = colourAt(image, x, y);
      if (b > 0.8 && r < 0.45) {
        left = left === null ? x : Math.min(left, x);
        right = right === null ? x : Math.max(right, x);
      }
    }
  }
  return left === null ? null : (left + right) / 2;
}
