#!/usr/bin/env python3
"""Renders Korvane's pictures as PPM/PAM files into the folder given on the
command line; make-pictures.sh turns them into .ico, .bmp and .jpg.

Everything is drawn by small shading functions sampled several times per
pixel, so edges are smooth without any imaging library.
"""

import math
import random
import sys


def clamp(v, lo=0.0, hi=255.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def inside_polygon(x, y, points):
    hit = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
    return hit


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def edge_distance(x, y, points):
    return min(segment_distance(x, y, points[i], points[(i + 1) % len(points)])
               for i in range(len(points)))


def render(width, height, shade, samples):
    """Returns rows of (r, g, b, a) with a in 0..1; shade(x, y) gives
    (r, g, b) or None where nothing is drawn."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = 0.0
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = shade(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        covered += 1
            if covered:
                row.append((r / covered, g / covered, b / covered, covered / samples ** 2))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return rows


# --- The hard disk, seen from above and a little from the front -------------

def disk_shader(size):
    if size >= 32:
        s, outline = 1.0, 1.0
        top = [(5, 5), (27, 5), (30, 18), (2, 18)]
        front = [(2, 18), (30, 18), (30, 26), (2, 26)]
    else:
        # The small image gets its own outline on whole pixels, so it stays crisp.
        s, outline = 0.5, 1.0
        top = [(3, 2), (13, 2), (15, 9), (1, 9)]
        front = [(1, 9), (15, 9), (15, 14), (1, 14)]
    dark = (52, 54, 60)
    top_y0, top_y1 = top[0][1], top[2][1]
    front_y0, front_y1 = front[0][1], front[2][1]
    small = size < 32

    def shade(x, y):
        if inside_polygon(x, y, top):
            if edge_distance(x, y, top) < outline:
                return dark
            # Light falls from the back left: the far side is brighter.
            t = (y - top_y0) / (top_y1 - top_y0)
            base = mix((228, 230, 234), (176, 179, 186), t)
            # A soft sheen across the cover.
            sheen = math.exp(-((x - y * 1.2 - 4 * s) / (5 * s)) ** 2) * 18
            colour = tuple(c + sheen for c in base)
            if small:
                return colour
            # Four screws in the corners of the cover.
            for cx, cy in ((8, 7.5), (24, 7.5), (6.5, 15.5), (25.5, 15.5)):
                if math.hypot(x - cx, y - cy) < 1.0:
                    return (120, 122, 128)
            # The raised ring over the platters.
            ring = math.hypot(x - 16, (y - 11.5) * 1.65)
            if abs(ring - 6.5) < 0.45:
                return (150, 153, 160)
            return colour
        if inside_polygon(x, y, front):
            if edge_distance(x, y, front) < outline:
                return dark
            t = (y - front_y0) / (front_y1 - front_y0)
            colour = mix((150, 153, 160), (104, 107, 114), t)
            # The activity light, green and lit.
            led = (12, 11.5) if small else (25.5, 22)
            d = math.hypot(x - led[0], y - led[1])
            radius = 1.1 if small else 1.6
            if d < radius:
                return mix((170, 255, 150), (30, 170, 40), d / radius)
            # Ventilation slots on the left of the front.
            if not small and 5 < x < 15 and 20.5 < y < 23.5 and (x - 5) % 2 < 1.0:
                return (70, 72, 78)
            return colour
        return None

    return shade


# --- The about picture: an open drive lying on a wooden desk ----------------

def photo_shader(width, height):
    rng = random.Random(1998)
    grain_phase = [rng.uniform(0, 6.28) for _ in range(6)]
    case = (7.5, 9.0, 63.5, 88.0)  # left, top, right, bottom
    platter_c = (35.5, 38.0)
    platter_r = 23.5
    pivot = (55.0, 75.0)
    head = (33.0, 47.0)

    def wood(x, y):
        w = y * 0.9 + 3.0 * math.sin(x * 0.09 + grain_phase[0]) + 1.5 * math.sin(x * 0.31 + grain_phase[1])
        grain = 0.5 + 0.5 * math.sin(w * 0.85 + 2.0 * math.sin(x * 0.05 + grain_phase[2]))
        ring = 0.5 + 0.5 * math.sin(w * 0.23 + grain_phase[3])
        base = mix((112, 66, 34), (160, 104, 58), 0.55 * grain + 0.45 * ring)
        return base

    def in_case(x, y):
        l, t, r, b = case
        radius = 4.0
        cx = min(max(x, l + radius), r - radius)
        cy = min(max(y, t + radius), b - radius)
        return math.hypot(x - cx, y - cy) <= radius

    def arm_distance(x, y):
        return segment_distance(x, y, pivot, head)

    def shade(x, y):
        # Shadow of the drive on the desk, down and to the right.
        if not in_case(x, y):
            colour = wood(x, y)
            l, t, r, b = case
            dx = max(l + 2 - x, 0, x - (r + 2))
            dy = max(t + 3 - y, 0, y - (b + 3))
            shadow = math.exp(-(dx * dx + dy * dy) / 6.0) if (x > l and y > t) else 0.0
            return tuple(c * (1.0 - 0.55 * shadow) for c in colour)
        # Actuator arm over the platter, with its pivot.
        if math.hypot(x - pivot[0], y - pivot[1]) < 5.0:
            d = math.hypot(x - pivot[0] + 1.2, y - pivot[1] + 1.2)
            return mix((200, 202, 208), (70, 72, 80), min(d / 5.0, 1.0))
        if arm_distance(x, y) < 2.3 - 1.0 * (math.hypot(x - pivot[0], y - pivot[1]) / 35.0):
            t = arm_distance(x, y) / 2.3
            return mix((185, 188, 196), (95, 98, 108), t)
        if math.hypot(x - head[0], y - head[1]) < 1.6:
            return (210, 170, 60)
        # Platter: mirror-like, with the fan-shaped sheen of a polished disc.
        d = math.hypot(x - platter_c[0], y - platter_c[1])
        if d < platter_r:
            if d < 5.0:  # spindle hub with its screws
                for k in range(6):
                    a = k * math.pi / 3
                    if math.hypot(x - platter_c[0] - 3.2 * math.cos(a),
                                  y - platter_c[1] - 3.2 * math.sin(a)) < 0.7:
                        return (60, 62, 70)
                return mix((225, 228, 232), (140, 143, 150), d / 5.0)
            if d < 6.0:
                return (80, 82, 90)
            angle = math.atan2(y - platter_c[1], x - platter_c[0])
            sheen = 0.5 + 0.5 * math.cos(2 * (angle + 0.8))
            sheen = sheen ** 3
            colour = mix((72, 78, 96), (236, 238, 244), 0.25 + 0.7 * sheen)
            if d > platter_r - 0.8:
                colour = mix(colour, (40, 42, 50), 0.6)
            return colour
        # Brushed aluminium casing, lit from the top left.
        l, t, r, b = case
        light = 1.0 - 0.35 * ((x - l) / (r - l) + (y - t) / (b - t)) / 2.0
        brushed = 6.0 * math.sin(y * 3.1 + 0.7 * math.sin(x * 0.4))
        base = 150 * light + brushed
        colour = (base, base + 2, base + 6)
        # Raised rim of the casing.
        edge = min(x - l, r - x, y - t, b - y)
        if edge < 1.5:
            colour = tuple(c * 0.7 for c in colour)
        # Corner screws of the casing.
        for sx, sy in ((l + 3.5, t + 3.5), (r - 3.5, t + 3.5), (l + 3.5, b - 3.5), (r - 3.5, b - 3.5)):
            if math.hypot(x - sx, y - sy) < 1.3:
                return (58, 58, 64)
        return colour

    def finish(rows):
        # Vignette and sensor noise, so it reads as a photograph.
        out = []
        for py, row in enumerate(rows):
            line = []
            for px, (r, g, b, _) in enumerate(row):
                vx = (px - width / 2) / (width / 2)
                vy = (py - height / 2) / (height / 2)
                v = 1.0 - 0.28 * (vx * vx + vy * vy)
                n = rng.gauss(0, 4.5)
                # Warm desk-lamp light from the top left.
                warm = 1.0 + 0.08 * (1.0 - (px + py) / (width + height))
                line.append((clamp(r * v * warm + n), clamp(g * v + n), clamp(b * v / warm + n), 1.0))
            out.append(line)
        return out

    return shade, finish


# --- The browse button's folder, drawn pixel by pixel ------------------------

FOLDER = [
    "................",
    "................",
    "..kkkkk.........",
    ".kYYYYYk........",
    "kYWWWWWYkkkkkkk.",
    "kYWYYYYYYYYYYYk.",
    "kYWYYYYYYYYYYYk.",
    "kYWYkkkkkkkkkkkk",
    "kYWkLLLLLLLLLLLk",
    "kYkLLLLLLLLLLLk.",
    "kYkLYYYYYYYYYYk.",
    "kkLYYYYYYYYYYk..",
    "kkLYYYYYYYYYOk..",
    "kLOOOOOOOOOOk...",
    "kkkkkkkkkkkkk...",
    "................",
]
FOLDER_COLOURS = {
    ".": (255, 0, 255),  # background: the button treats it as transparent
    "k": (96, 72, 0),
    "Y": (240, 200, 64),
    "W": (255, 240, 168),
    "L": (255, 228, 120),
    "O": (200, 150, 30),
}


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
        for row in rows:
            f.write(bytes(int(round(clamp(c))) for p in row for c in p[:3]))


def write_pam(path, rows):
    with open(path, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                % (len(rows[0]), len(rows)))
        for row in rows:
            f.write(bytes(int(round(clamp(v))) for p in row
                          for v in (p[0], p[1], p[2], p[3] * 255)))


def on_black(rows):
    # The glyph needs hard edges: its transparent colour is exact black, so
    # every drawn pixel is kept away from it.
    return [[(max(r, 8), max(g, 8), max(b, 8), 1.0) if a >= 0.5 else (0, 0, 0, 1.0)
             for r, g, b, a in row] for row in rows]


def scaled(shade, design, size):
    """The shader of a design drawn on a design x design grid, for size x size."""
    return lambda x, y: shade(x * design / size, y * design / size)


def disk(size):
    # The small design up to 28 pixels, the detailed one from 32.
    design = 16 if size < 32 else 32
    return render(size, size, scaled(disk_shader(design), design, size), 6)


def folder_shader(x, y):
    if not (0 <= x < 16 and 0 <= y < 16):
        return None
    cell = FOLDER[int(y)][int(x)]
    return None if cell == "." else FOLDER_COLOURS[cell]


def on_magenta(rows):
    # Hard edges again: a pixel half covered or more is drawn, the rest is the
    # see-through background.
    return [[(r, g, b, 1.0) if a >= 0.5 else FOLDER_COLOURS["."] + (1.0,)
             for r, g, b, a in row] for row in rows]


# The sizes of the pictures for screens of more DPI: the icon at the sizes the
# shell asks for, the glyphs at 125, 150, 175, 200 and 250 % of their design.
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64)
DISK_GLYPH_SIZES = (40, 48, 56, 64, 80)
FOLDER_GLYPH_SIZES = (20, 24, 28, 32, 40)


def main():
    out = sys.argv[1]
    for size in ICON_SIZES:
        write_pam(f"{out}/disk{size}.pam", disk(size))
    write_ppm(f"{out}/disk32-on-black.ppm", on_black(disk(32)))
    for size in DISK_GLYPH_SIZES:
        write_ppm(f"{out}/disk{size}-on-black.ppm", on_black(disk(size)))

    write_ppm(f"{out}/folder16.ppm",
              [[FOLDER_COLOURS[c] + (1.0,) for c in line] for line in FOLDER])
    # The pixel drawing as squares, sampled at the larger sizes: whole-number
    # scales stay exact, the others blend only where two colours meet.
    for size in FOLDER_GLYPH_SIZES:
        write_ppm(f"{out}/folder{size}.ppm",
                  on_magenta(render(size, size, scaled(folder_shader, 16, size), 8)))

    shade, finish = photo_shader(71, 98)
    write_ppm(f"{out}/about_photo.ppm", finish(render(71, 98, shade, 3)))


if __name__ == "__main__":
    main()
