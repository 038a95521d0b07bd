#!/usr/bin/env python3
"""kesp-db map as a real browser shows it.

  map_render.py check KESP_DB KESP CHROMIUM PLAN WORK
      renders the maps of the sample database with the example plan filed, and
      checks the pictures: a stretch that kesp warns about has the warning
      colour, a node's mark is where its coordinates put it, two routes of a
      pair map have different colours, and the HTML page keeps its pair list
      and plan text on screen at 1366x768 and at 800 pixels wide, with the
      chosen route in full colour over the faded others, named in the heading.
  map_render.py picture KESP_DB KESP CHROMIUM PLAN WORK OUT.png
      writes the README's picture: the pair map of the example plan's routes.
"""
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

WARNING = (0xE8, 0x59, 0x0C)
AMOUNT = (0xA3, 0x3A, 0x00)
STATION = (0x1B, 0x1B, 0x1B)
PAIRS = ["ABQ-PHX", "PHX-LAS", "LAX-SFO"]


def run(command, folder):
    result = subprocess.run(command, cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), result.returncode, result.stderr))
    return result.stdout


def make_database(kesp_db, kesp, plan, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run([kesp_db, "sample"], work)
    shutil.copy(plan, os.path.join(work, "plan.txt"))
    run([kesp, "plan.txt"], work)


def render(chromium, page, width, height, png):
    command = [chromium, "--headless", "--disable-gpu", "--hide-scrollbars", "--force-color-profile=srgb",
               "--window-size=%d,%d" % (width, height), "--screenshot=" + png, "file://" + page]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # chromium's sandbox does not run as root
    subprocess.run(command, capture_output=True, timeout=120)
    if not os.path.exists(png):
        sys.exit("chromium wrote no picture of " + page)


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(path + " is not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit("unexpected PNG format in " + path)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                estimate = left + up - corner
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
                best = left if distances[0] <= distances[1] and distances[0] <= distances[2] else (
                    up if distances[1] <= distances[2] else corner)
                line[x] = (line[x] + best) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def node_place(kesp_db, work, name):
    for line in run([kesp_db, "nodes", name], work).splitlines()[1:]:
        fields = line.split()
        if fields[1] == name:
            return int(fields[-3]), int(fields[-2])
    sys.exit("no node " + name)


def svg_mapping(root):
    """The SVG's own mapping from map positions to its picture positions."""
    get = root.attrib.get
    return {"left": float(get("data-left")), "top": float(get("data-top")), "scale": float(get("data-scale")),
            "min_a": int(get("data-min-a")), "max_b": int(get("data-max-b")), "min_b": int(get("data-min-b")),
            "flip": get("data-flip-north") == "1", "width": float(get("width")), "height": float(get("height"))}


class Screen:
    """Where the SVG's picture positions land in a screenshot: the SVG drawn
    into a box of the page (scaled to fit, centred, as SVG does)."""

    def __init__(self, mapping, box=None):
        self.mapping = mapping
        if box is None:
            box = {"left": 0, "top": 0, "width": mapping["width"], "height": mapping["height"]}
        self.factor = min(box["width"] / mapping["width"], box["height"] / mapping["height"])
        self.x0 = box["left"] + (box["width"] - mapping["width"] * self.factor) / 2
        self.y0 = box["top"] + (box["height"] - mapping["height"] * self.factor) / 2

    def of(self, x, y):
        return self.x0 + x * self.factor, self.y0 + y * self.factor

    def of_node(self, a, b):
        m = self.mapping
        from_top = (b - m["min_b"]) if m["flip"] else (m["max_b"] - b)
        return self.of(m["left"] + (a - m["min_a"]) * m["scale"], m["top"] + from_top * m["scale"])


def amount_labels(markup, pair):
    """Where the picture should show the "appx N nm" labels of one route's group."""
    places = []
    for group in re.findall(r'<g class="route" data-pair="%s"[^>]*>(.*?)</g>' % pair, markup, re.S):
        for x, y, anchor in re.findall(r'<text x="([\d.]+)" y="([\d.]+)" text-anchor="(\w+)"[^>]*class="amount"', group):
            places.append((float(x), float(y), anchor))
    return places


def stretch_ink(rows, screen, a, b, colour, tolerance=40):
    """How many of 17 points along the middle of the stretch from map position a to b have `colour`."""
    x1, y1 = screen.of_node(*a)
    x2, y2 = screen.of_node(*b)
    return sum(near(pixel_at(rows, x1 + (x2 - x1) * t / 40, y1 + (y2 - y1) * t / 40), colour, tolerance)
               for t in range(12, 29))


def pixel_at(rows, x, y):
    y = min(max(int(round(y)), 0), len(rows) - 1)
    x = min(max(int(round(x)), 0), len(rows[0]) - 1)
    return rows[y][x]


def check_picture(png, screen, kesp_db, work, what, markup, station="SEA", chosen="LAX-SFO"):
    width, height, rows = read_png(png)
    zdv, lzz = node_place(kesp_db, work, "ZDV"), node_place(kesp_db, work, "LZZ")
    # The sample's ZDV to LZZ is the example plan's stretch out of range.
    warned = stretch_ink(rows, screen, zdv, lzz, WARNING)
    if warned < 5:
        sys.exit("%s: the stretch ZDV-LZZ does not have the warning colour (%d of 17 points)" % (what, warned))
    # A station with nothing drawn over it: its dot is where its coordinates put it.
    x, y = screen.of_node(*node_place(kesp_db, work, station))
    if not near(pixel_at(rows, x, y), STATION):
        sys.exit("%s: no station mark at %s's place (%.1f, %.1f): %s" % (what, station, x, y, pixel_at(rows, x, y)))
    if near(pixel_at(rows, x + 30, y + 30), STATION, 10) and near(pixel_at(rows, x - 30, y - 30), STATION, 10):
        sys.exit("%s: the picture is dark everywhere" % what)
    # The chosen route's own drawing is shown: its amounts of "appx N nm" are there in their colour.
    labels = amount_labels(markup, chosen) if chosen else []
    if chosen and not labels:
        sys.exit("%s: no amount label in the %s drawing" % (what, chosen))
    f = screen.factor
    for x, y, anchor in labels:
        start = {"start": x, "middle": x - 35, "end": x - 70}[anchor]
        inked = 0
        for px in range(int(start), int(start) + 70):
            for py in range(int(y) - 10, int(y) + 2):
                sx, sy = screen.of(px, py)
                inked += near(pixel_at(rows, sx, sy), AMOUNT, 60)
        if inked < 10:
            sys.exit("%s: the label at (%.0f, %.0f) is not drawn in the amount colour" % (what, x, y))
    print("%s: %dx%d (map at %.2f), warning colour on ZDV-LZZ at %d of 17 points, %s's mark in place, "
          "%d amount labels drawn" % (what, width, height, f, warned, station, len(labels)))
    return rows


def hex_colour(text):
    return tuple(int(text[k:k + 2], 16) for k in (1, 3, 5))


def route_colours(rows, screen, markup, pairs):
    """Checks that each route's first stretch shows the route's own colour
    (blended as its opacity says), and that the routes' colours differ."""
    seen = {}
    for pair in pairs:
        group = re.search(r'<g class="route" data-pair="%s"[^>]*>(.*?)</g>' % pair, markup, re.S).group(1)
        line = re.search(r'<line class="stretch[^"]*" x1="([\d.]+)" y1="([\d.]+)" x2="([\d.]+)" y2="([\d.]+)" '
                         r'stroke="(#[0-9a-f]{6})" stroke-width="([\d.]+)"([^>]*)', group)
        x1, y1, x2, y2 = (float(v) for v in line.group(1, 2, 3, 4))
        colour, band = hex_colour(line.group(5)), float(line.group(6))
        opacity = re.search(r'stroke-opacity="([\d.]+)"', line.group(7))
        opacity = float(opacity.group(1)) if opacity else 1.0
        expected = tuple(round(c * opacity + 255 * (1 - opacity)) for c in colour)
        # Beside the middle on a broad band (a warning's dashes run down its middle), else on it.
        length = ((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5
        side = band / 2 - 1.5 if band > 6 else 0
        nx, ny = -(y2 - y1) / length * side, (x2 - x1) / length * side
        points = [screen.of(x1 + (x2 - x1) * t / 40 + nx, y1 + (y2 - y1) * t / 40 + ny) for t in range(8, 33, 2)]
        hits = sum(near(pixel_at(rows, x, y), expected, 45) for x, y in points)
        if hits < len(points) // 3:
            sys.exit("SVG: route %s is not drawn in its colour %s (%d of %d points)" % (pair, expected, hits, len(points)))
        seen[pair] = expected
    colours = list(seen.values())
    for i in range(len(colours)):
        for j in range(i + 1, len(colours)):
            if max(abs(a - b) for a, b in zip(colours[i], colours[j])) < 60:
                sys.exit("SVG: routes %s and %s look alike: %s and %s" % (pairs[i], pairs[j], colours[i], colours[j]))
    print("SVG: routes %s in colours %s" % (", ".join(pairs), ", ".join("#%02x%02x%02x" % c for c in colours)))


# Added to a copy of the page: where things are laid out, written into the DOM
# for chromium's --dump-dom.
MEASURE = """<script>
(function () {
  function box(e) { const r = e.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height}; }
  const plan = Array.from(document.querySelectorAll('pre.plan')).find(p => !p.hidden);
  const out = {window: [innerWidth, innerHeight], scroll_width: document.documentElement.scrollWidth,
    list: box(document.getElementById('pair')), plan: plan ? box(plan) : null,
    map: box(document.querySelector('.map svg')), heading: document.getElementById('map-heading').textContent};
  const note = document.createElement('pre'); note.id = 'measured'; note.textContent = JSON.stringify(out);
  document.body.appendChild(note);
})();
</script>
"""


def dump_layout(chromium, measured, width, height):
    command = [chromium, "--headless", "--disable-gpu", "--hide-scrollbars", "--window-size=%d,%d" % (width, height),
               "--dump-dom", "file://" + measured]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    dom = subprocess.run(command, capture_output=True, text=True, timeout=120).stdout
    found = re.search(r'<pre id="measured">(.*?)</pre>', dom, re.S)
    if not found:
        sys.exit("chromium gave no layout of " + measured)
    return json.loads(html.unescape(found.group(1)))


def measure(chromium, page, width, height):
    """The page's layout in a window of width x height, as the screenshot has it."""
    measured = page.replace(".html", "-measured.html")
    text = open(page).read().replace("</body>", MEASURE + "</body>")
    open(measured, "w").write(text)
    layout = dump_layout(chromium, measured, width, height)
    # Without a screenshot the window keeps room for what a browser shows around the page.
    inner_width, inner_height = layout["window"]
    if (inner_width, inner_height) != (width, height):
        layout = dump_layout(chromium, measured, 2 * width - inner_width, 2 * height - inner_height)
    if tuple(layout["window"]) != (width, height):
        sys.exit("chromium would not lay out %s at %dx%d: %s" % (page, width, height, layout["window"]))
    return layout


def check_page_layout(layout, width, height, chosen, stacked):
    what = "HTML page at %dx%d" % (width, height)
    if layout["scroll_width"] > width:
        sys.exit("%s: wider than the window (%d)" % (what, layout["scroll_width"]))

    def on_screen(name, box, least_height):
        if box is None or box["left"] < 0 or box["right"] > width or box["top"] < 0 or \
                box["top"] + least_height > height or box["height"] < least_height:
            sys.exit("%s: the %s is not on screen: %s" % (what, name, box))

    on_screen("pair list", layout["list"], 80)
    if layout["list"]["bottom"] > height:
        sys.exit("%s: the pair list runs off the screen: %s" % (what, layout["list"]))
    on_screen("plan text", layout["plan"], 60)
    below = layout["list"]["top"] >= layout["map"]["bottom"]
    if below != stacked:
        sys.exit("%s: the list should be %s the map" % (what, "under" if stacked else "beside"))
    if chosen not in layout["heading"] or "every stored route" in layout["heading"]:
        sys.exit("%s: the heading does not name the chosen route: %s" % (what, layout["heading"]))
    print("%s: list at (%.0f, %.0f) %s the map, plan text %.0f px high, heading \"%s\""
          % (what, layout["list"]["left"], layout["list"]["top"], "under" if stacked else "beside",
             layout["plan"]["height"], layout["heading"]))


def svg_root_of(markup):
    svg = markup[markup.index("<svg"):markup.index("</svg>") + 6]
    return ElementTree.fromstring(svg)


def main():
    mode, kesp_db, kesp, chromium, plan, work = sys.argv[1:7]
    work = os.path.abspath(work)
    make_database(kesp_db, kesp, plan, work)
    run([kesp_db, "map"] + PAIRS + ["-o", "map.svg"], work)
    svg = os.path.join(work, "map.svg")
    root = ElementTree.parse(svg).getroot()  # well-formed XML, or this fails
    width = int(float(root.attrib["width"]))
    height = int(float(root.attrib["height"]))
    if mode == "picture":
        render(chromium, svg, width, height, os.path.abspath(sys.argv[7]))
        return
    render(chromium, svg, width, height, os.path.join(work, "map.png"))
    markup = open(svg).read()
    rows = check_picture(os.path.join(work, "map.png"), Screen(svg_mapping(root)), kesp_db, work, "SVG", markup,
                         station="PRF")
    route_colours(rows, Screen(svg_mapping(root)), markup, PAIRS)

    # Every stored route, on the whole database.
    run([kesp_db, "map", "-o", "all.svg"], work)
    every = ElementTree.parse(os.path.join(work, "all.svg")).getroot()
    render(chromium, os.path.join(work, "all.svg"), int(float(every.attrib["width"])),
           int(float(every.attrib["height"])), os.path.join(work, "all.png"))
    check_picture(os.path.join(work, "all.png"), Screen(svg_mapping(every)), kesp_db, work, "SVG of every route",
                  open(os.path.join(work, "all.svg")).read(), chosen=None)

    # The page, LAX-SFO chosen by default, PHX-LAS faded under it.
    run([kesp_db, "map", "--html", "LAX-SFO", "PHX-LAS", "-o", "map.html"], work)
    page_file = os.path.join(work, "map.html")
    page = open(page_file).read()
    if re.search(r"<(script|link|img)[^>]+(src|href)=", page):
        sys.exit("the page loads something from outside")
    page_root = svg_root_of(page)
    for size, stacked in (((1366, 768), False), ((800, 768), True)):
        layout = measure(chromium, page_file, *size)
        check_page_layout(layout, size[0], size[1], "LAX-SFO", stacked)
        png = os.path.join(work, "page-%dx%d.png" % size)
        render(chromium, page_file, size[0], size[1], png)
        screen = Screen(svg_mapping(page_root), layout["map"])
        what = "HTML page at %dx%d" % size
        rows = check_picture(png, screen, kesp_db, work, what, page, station="ZDV")
        faded = stretch_ink(rows, screen, node_place(kesp_db, work, "DCI"), node_place(kesp_db, work, "GIX"), WARNING)
        if faded > 2:
            sys.exit("%s: the other route's stretch DCI-GIX is not faded (%d of 17 points in the warning colour)"
                     % (what, faded))


if __name__ == "__main__":
    main()
