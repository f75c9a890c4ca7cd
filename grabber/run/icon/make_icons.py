"""make_icons.py FOLDER: draws the kavreltoxml icon, a television showing a guide's list of
programmes, as kavreltoxml.svg (Linux desktops) and kavreltoxml.ico (16, 32 and 48 pixels, the
Windows program file and its tray icon) from one set of shapes. The files in this folder were
made with it; run it again after changing a shape."""
import os
import struct
import sys

# Shapes on a unit square, drawn in order: ("rect", x0, y0, x1, y1, radius, colour),
# ("line", x0, y0, x1, y1, width, colour), ("circle", cx, cy, r, colour).
SHAPES = [
    ("line", 0.50, 0.27, 0.28, 0.05, 0.06, "#3a3f47"),
    ("line", 0.50, 0.27, 0.72, 0.05, 0.06, "#3a3f47"),
    ("rect", 0.04, 0.24, 0.96, 0.92, 0.10, "#3a3f47"),
    ("rect", 0.12, 0.32, 0.74, 0.84, 0.04, "#2f7fd8"),
    ("rect", 0.19, 0.42, 0.67, 0.49, 0.0, "#ffffff"),
    ("rect", 0.19, 0.55, 0.60, 0.62, 0.0, "#ffffff"),
    ("rect", 0.19, 0.68, 0.64, 0.75, 0.0, "#ffffff"),
    ("circle", 0.85, 0.45, 0.055, "#f39c12"),
    ("circle", 0.85, 0.66, 0.055, "#f39c12"),
]


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def inside(shape, x, y):
    kind = shape[0]
    if kind == "rect":
        _, x0, y0, x1, y1, r, _ = shape
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "circle":
        _, cx, cy, r, _ = shape
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    _, x0, y0, x1, y1, w, _ = shape
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    px, py = x0 + t * dx, y0 + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2


def raster(size, samples=4):
    """Rows of (r, g, b, a), top row first, each pixel averaged over samples x samples points."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    colour = None
                    for shape in SHAPES:
                        if inside(shape, x, y):
                            colour = shape[-1]
                    if colour:
                        r, g, b = rgb(colour)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += 1
            n = samples * samples
            covered = acc[3]
            if covered:
                row.append((acc[0] // covered, acc[1] // covered, acc[2] // covered, 255 * covered // n))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bmp_image(size):
    """An icon image: BITMAPINFOHEADER (double height), 32-bit BGRA rows bottom up, AND mask."""
    rows = raster(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def ico(sizes=(16, 32, 48)):
    images = [bmp_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 100 100">']
    for shape in SHAPES:
        kind = shape[0]
        if kind == "rect":
            _, x0, y0, x1, y1, r, c = shape
            parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                         % (x0 * 100, y0 * 100, round((x1 - x0) * 100, 3), round((y1 - y0) * 100, 3), r * 100, c))
        elif kind == "circle":
            _, cx, cy, r, c = shape
            parts.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx * 100, cy * 100, r * 100, c))
        else:
            _, x0, y0, x1, y1, w, c = shape
            parts.append('  <line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
                         'stroke-linecap="round"/>' % (x0 * 100, y0 * 100, x1 * 100, y1 * 100, c, w * 100))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "kavreltoxml.ico"), "wb") as f:
        f.write(ico())
    with open(os.path.join(folder, "kavreltoxml.svg"), "w") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
