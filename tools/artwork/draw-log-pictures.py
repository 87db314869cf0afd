#!/usr/bin/env python3
# Draws the log analyser picture (canvaLogAnalyser.png, both themes) and the
# onboard log dialog's scan icon (scanDevice.png), anti-aliased, with nothing
# beyond Python 3. The light theme's pictures live under GCSDarkTheme, the
# dark theme's under MirokGCSTheme.
#   python3 tools/artwork/draw-log-pictures.py resources/assets
import math, struct, zlib, sys

def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*4:(y+1)*w*4]) for y in range(h))
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) \
        + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

class Canvas:
    def __init__(s, w, h):
        s.w, s.h = w, h
        s.px = [0.0] * (w * h * 4)  # premultiplied float rgba
    def blend(s, x, y, rgb, a):
        if a <= 0 or x < 0 or y < 0 or x >= s.w or y >= s.h: return
        i = (y * s.w + x) * 4
        for k in range(3):
            s.px[i+k] = rgb[k] * a + s.px[i+k] * (1 - a)
        s.px[i+3] = a + s.px[i+3] * (1 - a)
    def seg(s, x0, y0, x1, y1, width, rgb, alpha=1.0):
        r = width / 2.0
        minx, maxx = int(min(x0, x1) - r - 1), int(max(x0, x1) + r + 2)
        miny, maxy = int(min(y0, y1) - r - 1), int(max(y0, y1) + r + 2)
        dx, dy = x1 - x0, y1 - y0
        L = dx*dx + dy*dy or 1e-9
        for y in range(max(0, miny), min(s.h, maxy)):
            for x in range(max(0, minx), min(s.w, maxx)):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px-x0)*dx + (py-y0)*dy) / L))
                d = math.hypot(px - (x0 + t*dx), py - (y0 + t*dy))
                a = max(0.0, min(1.0, r + 0.5 - d))
                s.blend(x, y, rgb, a * alpha)
    def poly(s, pts, width, rgb, alpha=1.0):
        for a, b in zip(pts, pts[1:]):
            s.seg(a[0], a[1], b[0], b[1], width, rgb, alpha)
    def rect(s, x0, y0, x1, y1, rgb, alpha=1.0):
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                s.blend(x, y, rgb, alpha)
    def circle(s, cx, cy, rad, width, rgb, a0=0, a1=2*math.pi, n=64):
        pts = [(cx + rad*math.cos(a0 + (a1-a0)*i/n), cy + rad*math.sin(a0 + (a1-a0)*i/n)) for i in range(n+1)]
        s.poly(pts, width, rgb)
    def disc(s, cx, cy, rad, rgb):
        for y in range(int(cy-rad-1), int(cy+rad+2)):
            for x in range(int(cx-rad-1), int(cx+rad+2)):
                d = math.hypot(x+0.5-cx, y+0.5-cy)
                s.blend(x, y, rgb, max(0.0, min(1.0, rad + 0.5 - d)))
    def save(s, path):
        out = []
        for i in range(0, len(s.px), 4):
            a = s.px[i+3]
            if a <= 0: out += [0, 0, 0, 0]; continue
            out += [int(round(min(255, s.px[i+k] / a * 255))) for k in range(3)] + [int(round(a*255))]
        png(path, s.w, s.h, out)

def analyser(path, frame, grid, lines, panel):
    W, H = 480, 360
    c = Canvas(W, H)
    # A document window holding a plot.
    c.rect(40, 40, 440, 320, panel, 1.0)
    c.rect(40, 40, 440, 66, frame, 1.0)
    for i, x in enumerate((60, 78, 96)):
        c.disc(x, 53, 6, lines[i % len(lines)])
    for gx in range(90, 430, 50):
        c.seg(gx, 86, gx, 290, 1, grid, 0.6)
    for gy in range(96, 290, 40):
        c.seg(80, gy, 420, gy, 1, grid, 0.6)
    c.seg(80, 86, 80, 290, 2.5, frame)
    c.seg(80, 290, 420, 290, 2.5, frame)
    w1 = [(80 + i*4, 200 - 60*math.sin(i/9.0) - 20*math.sin(i/3.1)) for i in range(86)]
    w2 = [(80 + i*4, 240 - 35*math.cos(i/14.0) + 10*math.sin(i/2.3)) for i in range(86)]
    c.poly(w1, 3, lines[0])
    c.poly(w2, 3, lines[1])
    # Markers along the timeline.
    for mx in (150, 260, 370):
        c.seg(mx, 292, mx, 304, 3, lines[2])
    # A magnifier over the plot.
    c.circle(340, 150, 34, 6, frame)
    c.seg(364, 174, 396, 206, 10, frame)
    c.save(path)

def scan(path, rgb):
    c = Canvas(64, 64)
    c.circle(32, 32, 22, 5, rgb, math.radians(200), math.radians(340), 48)
    c.circle(32, 32, 22, 5, rgb, math.radians(20), math.radians(160), 48)
    # Arrow heads at the arcs' ends.
    for ang, sgn in ((340, 1), (160, 1)):
        a = math.radians(ang)
        x, y = 32 + 22*math.cos(a), 32 + 22*math.sin(a)
        tx, ty = -math.sin(a)*sgn, math.cos(a)*sgn
        nx, ny = math.cos(a), math.sin(a)
        c.poly([(x + 8*nx - 2*tx, y + 8*ny - 2*ty), (x + 9*tx, y + 9*ty), (x - 8*nx - 2*tx, y - 8*ny - 2*ty)], 5, rgb)
    c.disc(32, 32, 7, rgb)
    c.save(path)

root = sys.argv[1]
analyser(root + '/MirokGCSTheme/canvaLogAnalyser.png', frame=(0.85, 0.88, 0.92), grid=(0.45, 0.5, 0.58),
         lines=[(0.25, 0.7, 1.0), (1.0, 0.62, 0.2), (0.4, 0.85, 0.45)], panel=(0.16, 0.19, 0.24))
analyser(root + '/GCSDarkTheme/canvaLogAnalyser.png', frame=(0.2, 0.27, 0.38), grid=(0.72, 0.76, 0.82),
         lines=[(0.1, 0.42, 0.85), (0.9, 0.45, 0.1), (0.2, 0.62, 0.3)], panel=(0.97, 0.98, 0.99))
scan(root + '/GCSDarkTheme/scanDevice.png', (0.25, 0.7, 1.0))
