#!/usr/bin/env python3
"""The figures docs/performance.md shows, ratios included, from the benchmarks' JSON
files that run-bench.sh leaves in OUT_DIR.
    bench-table.py OUT_DIR"""
import json, sys
out = sys.argv[1]
rows = {}
for name in ("noise", "frame", "glow", "alloc", "mesh"):
    for b in json.load(open(f"{out}/{name}.json"))["benchmarks"]:
        rows[b["name"]] = b
def median(prefix):
    for name, b in rows.items():
        if name.startswith(prefix) and name.endswith("_median"):
            return b
    raise KeyError(prefix)
def single(prefix):
    return next(b for n, b in rows.items() if n.startswith(prefix))

views = [("start", "start view", 1.4), ("flown_back", "flown back", 0.6),
         ("sun_off_screen", "sun off screen", 0.5), ("near_surface", "eye near the sun's surface", None)]
print()
print("Ratios to 25 full-screen copy passes timed just before each frame (median of 15 frames; parts: median of 5 × 3):")
print()
print("| View | Sun's disc | Frame ÷ copy | Target | Scene | Blur | Composite | UI + swap |")
print("|---|---|---|---|---|---|---|---|")
for key, label, target in views:
    frame, parts = median(f"BM_Frame/{key}/"), median(f"BM_FrameParts/{key}/")
    goal = f"≤ {target}" if target else "–"
    print(f"| {label} | {frame['sun_disc_px']/1000:.0f} k px | {frame['ratio_to_copy']:.2f} | {goal} "
          f"| {parts['scene']:.2f} | {parts['blur']:.2f} | {parts['composite']:.2f} | {parts['ui_swap']:.3f} |")
print()
print("| View | Frame | Frames per second | Copy floor alongside |")
print("|---|---|---|---|")
for key, label, _ in views:
    frame = median(f"BM_Frame/{key}/")
    ms = frame["real_time"]
    print(f"| {label} | {ms:.0f} ms | {1000/ms:.1f} | {frame['copy_ms']:.0f} ms |")

project, reference = median("BM_BlurProject"), median("BM_BlurReference")
copy = median("BM_CopyFloor")["real_time"]
glow = single("BM_GlowShape")
alloc = single("BM_SteadyFrameAllocations")
startup = median("BM_StartupToFirstFrame")["real_time"]
one = single("BM_NoiseImage/threads(0=all):1")["real_time"]
all_ = single("BM_NoiseImage/threads(0=all):0")["real_time"]
print()
print("| Figure | Value |")
print("|---|---|")
ours, nine = project["ratio_to_copy"], reference["ratio_to_copy"]
print(f"| 25 full-screen blur passes ÷ copy: ours, nine-tap reference; ours ÷ reference | {ours:.2f}, {nine:.2f}; {ours/nine:.2f} |")
print(f"| 25 full-screen passes: ours / nine-tap reference / copy | {project['real_time']:.0f} / {reference['real_time']:.0f} / {copy:.0f} ms |")
print(f"| Glow width σx, σy: ours / reference | {glow['sigma_x_project']:.2f}, {glow['sigma_y_project']:.2f} / {glow['sigma_x_reference']:.2f}, {glow['sigma_y_reference']:.2f} px |")
print(f"| Glow response: largest difference from the reference | {100*glow['max_diff_of_peak']:.1f} % of its peak |")
print(f"| Noise image: all cores / one thread | {all_:.0f} / {one:.0f} ms (ratio {all_/one:.2f}) |")
print(f"| Steady frame: heap allocations, GL objects created | {alloc['heap_allocations_per_frame']:.0f}, {alloc['gl_objects_created']:.0f} |")
print(f"| Start-up to the first swapped frame (median of 5) | {startup:.0f} ms |")
def per_vertex(sectors, stacks, smooth):
    return rows[f"generate/sectors:{sectors}/stacks:{stacks}/smooth:{smooth}"]["time_per_vertex"] * 1e9
sizes = [(72, 36), (500, 250), (2000, 1000)]
print("| Sphere generation per vertex, smooth / flat: " + ", ".join(f"{a} × {b}" for a, b in sizes) + " | "
      + ", ".join(f"{per_vertex(a, b, 1):.0f} / {per_vertex(a, b, 0):.0f}" for a, b in sizes) + " ns |")
