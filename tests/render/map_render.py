#!/usr/bin/env python3
"""kesp-db map as a real browser shows it.

  map_render.py check KESP_DB KESP CHROMIUM PLAN WORK
      renders the SVG and the HTML page of the sample database with the example
      plan filed, and checks the picture: a stretch that kesp warns about has
      the warning colour, and a node's mark is where its coordinates put it.
  map_render.py picture KESP_DB KESP CHROMIUM PLAN WORK OUT.png
      writes the README's picture of the same map.
"""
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


def picture_position(svg_root, a, b):
    """Where map position (a, b) lands, by the mapping the SVG states."""
    get = svg_root.attrib.get
    left, top, scale = float(get("data-left")), float(get("data-top")), float(get("data-scale"))
    from_top = (b - int(get("data-min-b"))) if get("data-flip-north") == "1" else (int(get("data-max-b")) - b)
    return left + (a - int(get("data-min-a"))) * scale, top + from_top * scale


def amount_labels(markup, pair):
    """Where the picture should show the "appx N nm" labels of one route's group."""
    places = []
    for group in re.findall(r'<g class="route" data-pair="%s"[^>]*>(.*?)</g>' % pair, markup, re.S):
        for x, y, anchor in re.findall(r'<text x="([\d.]+)" y="([\d.]+)" text-anchor="(\w+)"[^>]*class="amount"', group):
            places.append((float(x), float(y), anchor))
    return places


def check_picture(png, root, offset, kesp_db, work, what, markup):
    width, height, rows = read_png(png)

    def pixel(x, y):
        return rows[int(round(y + offset))][int(round(x + offset))]

    # The sample's ZDV to LZZ is the example plan's stretch out of range.
    x1, y1 = picture_position(root, *node_place(kesp_db, work, "ZDV"))
    x2, y2 = picture_position(root, *node_place(kesp_db, work, "LZZ"))
    warned = sum(near(pixel(x1 + (x2 - x1) * t / 40, y1 + (y2 - y1) * t / 40), WARNING) for t in range(12, 29))
    if warned < 5:
        sys.exit("%s: the stretch ZDV-LZZ does not have the warning colour (%d of 17 points)" % (what, warned))
    # A station with nothing drawn over it: its dot is where its coordinates put it.
    x, y = picture_position(root, *node_place(kesp_db, work, "SEA"))
    if not near(pixel(x, y), STATION):
        sys.exit("%s: no station mark at SEA's place (%.1f, %.1f): %s" % (what, x, y, pixel(x, y)))
    if near(pixel(x + 30, y + 30), STATION, 10) and near(pixel(x - 30, y - 30), STATION, 10):
        sys.exit("%s: the picture is dark everywhere" % what)
    # The chosen route's own drawing is shown: its amounts of "appx N nm" are there in their colour.
    labels = amount_labels(markup, "LAX-SFO")
    if not labels:
        sys.exit("%s: no amount label in the LAX-SFO drawing" % what)
    for x, y, anchor in labels:
        start = {"start": x, "middle": x - 35, "end": x - 70}[anchor]
        inked = sum(near(pixel(px, py), AMOUNT, 60) for px in range(int(start), int(start) + 70)
                    for py in range(int(y) - 10, int(y) + 2))
        if inked < 10:
            sys.exit("%s: the label at (%.0f, %.0f) is not drawn in the amount colour" % (what, x, y))
    print("%s: %dx%d, warning colour on ZDV-LZZ at %d of 17 points, SEA's mark in place, %d amount labels drawn"
          % (what, width, height, warned, len(labels)))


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
    check_picture(os.path.join(work, "map.png"), root, 0, kesp_db, work, "SVG", open(svg).read())
    # The page: the map 12 pixels in from the corner, LAX-SFO chosen by default.
    run([kesp_db, "map", "--html", "LAX-SFO", "ABQ-PHX", "-o", "map.html"], work)
    page = open(os.path.join(work, "map.html")).read()
    if re.search(r"<(script|link|img)[^>]+(src|href)=", page):
        sys.exit("the page loads something from outside")
    render(chromium, os.path.join(work, "map.html"), width + 400, height + 40, os.path.join(work, "page.png"))
    check_picture(os.path.join(work, "page.png"), root, 12, kesp_db, work, "HTML page", page)


if __name__ == "__main__":
    main()
