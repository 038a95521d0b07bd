#!/usr/bin/env python3
"""The README's picture of a plan in Neovim, with kesp-db lsp's diagnostics
and its node completion.

  editor_picture.py KESP_DB NVIM TMUX CHROMIUM VIM_FILES WORK OUT.png

Neovim runs in a detached tmux session of a fixed size on a plan beside the
sample database; once its completion menu is up, the screen is captured with
its colours, written as an HTML page and rendered to OUT.png by chromium.
"""
import html
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

COLUMNS, ROWS = 100, 30
FONT_SIZE, LINE_HEIGHT = 15, 19  # pixels
CELL_WIDTH = 0.6021 * FONT_SIZE  # DejaVu Sans Mono's advance
PADDING = 12
FOREGROUND, BACKGROUND = "#ffffff", "#333333"  # the colour scheme's Normal

PLAN = """\
; From Albuquerque to Phoenix, and Los Angeles to San Francisco
ROUTE ABQ-PHX
  DIRECT
    PRX 246
  AIRWAY V185
    SDYT 237
    DCI 238
ROUTE LAX-SFO
  DIRECT
    ZDV 320
  AIRWAY J42
    LZZ 308
    
"""

# The 16 colours of a terminal, then xterm's 6x6x6 cube and grey ramp.
BASIC = ["#1c1c1c", "#cc3e3e", "#5faf5f", "#d7af5f", "#5f87d7", "#af5faf", "#5fafaf", "#d0d0d0",
         "#6c6c6c", "#ff5f5f", "#87d787", "#ffd75f", "#87afff", "#d787d7", "#87d7d7", "#ffffff"]


def palette(index):
    if index < 16:
        return BASIC[index]
    if index < 232:
        index -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[index // 36], steps[index // 6 % 6], steps[index % 6])
    grey = 8 + 10 * (index - 232)
    return "#%02x%02x%02x" % (grey, grey, grey)


def colour(codes):
    """The colour an SGR 38/48 sequence names, and how many codes it took."""
    if len(codes) >= 2 and codes[0] == "5":
        return palette(int(codes[1])), 2
    if len(codes) >= 4 and codes[0] == "2":
        return "#%02x%02x%02x" % tuple(int(c) for c in codes[1:4]), 4
    return None, len(codes)


def apply_sgr(state, parameters):
    codes = parameters.replace(":", ";").split(";") if parameters else ["0"]
    if parameters.startswith("4:"):  # an underline style: curly, dotted...
        codes = ["4"]
    i = 0
    while i < len(codes):
        code = int(codes[i] or 0)
        i += 1
        if code == 0:
            state.clear()
        elif code in (1, 3, 4, 7, 9):
            state[code] = True
        elif code == 22:
            state.pop(1, None)
        elif code in (23, 24, 27, 29):
            state.pop(code - 20, None)
        elif 30 <= code <= 37 or 90 <= code <= 97:
            state["fg"] = BASIC[code - 30 if code < 90 else code - 82]
        elif 40 <= code <= 47 or 100 <= code <= 107:
            state["bg"] = BASIC[code - 40 if code < 100 else code - 92]
        elif code in (38, 48, 58):
            value, used = colour(codes[i:])
            i += used
            state[{38: "fg", 48: "bg", 58: "line"}[code]] = value
        elif code == 39:
            state.pop("fg", None)
        elif code == 49:
            state.pop("bg", None)
        elif code == 59:
            state.pop("line", None)


def style_of(state):
    fg, bg = state.get("fg", FOREGROUND), state.get("bg", BACKGROUND)
    if state.get(7):
        fg, bg = bg, fg
    rules = ["color:" + fg]
    if bg != BACKGROUND:
        rules.append("background:" + bg)
    if state.get(1):
        rules.append("font-weight:bold")
    if state.get(3):
        rules.append("font-style:italic")
    if state.get(4):
        rules.append("text-decoration:underline " + state.get("line", fg))
    elif state.get(9):
        rules.append("text-decoration:line-through")
    return ";".join(rules)


def ansi_to_html(screen):
    """The lines of `tmux capture-pane -e -p -N` as spans of one <pre>. The
    attributes run on from one line to the next, as tmux writes them."""
    rows = []
    state = {}
    for line in screen.split("\n")[:ROWS]:
        pieces, width = [], 0
        for piece in re.finditer(r"([^\x1b]*)(?:\x1b\[([0-9;:]*)m|$)", line):
            text, parameters = piece.group(1), piece.group(2)
            if text:
                pieces.append('<span style="%s">%s</span>' % (style_of(state), html.escape(text)))
                width += len(text)
            if parameters is not None:
                apply_sgr(state, parameters)
        if width < COLUMNS:
            pieces.append(" " * (COLUMNS - width))
        rows.append("".join(pieces))
    while len(rows) < ROWS:
        rows.append(" " * COLUMNS)
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: %s; }
pre { margin: 0; padding: %dpx; font: %dpx/%dpx "DejaVu Sans Mono", monospace; color: %s; }
span { display: inline-block; height: %dpx; vertical-align: top; }  /* backgrounds fill the whole row */
</style></head><body><pre>%s</pre></body></html>
""" % (BACKGROUND, PADDING, FONT_SIZE, LINE_HEIGHT, FOREGROUND, LINE_HEIGHT, "\n".join(rows))


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def capture(kesp_db, nvim, tmux, vim_files, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    sample = os.path.join(work, "sample")
    run([kesp_db, "sample", sample])
    with open(os.path.join(sample, "plan.txt"), "w") as plan:
        plan.write(PLAN)
    ready = os.path.join(work, "ready")
    home = os.path.join(work, "home")
    environment = {"HOME": home, "XDG_CONFIG_HOME": home + "/config", "XDG_DATA_HOME": home + "/data",
                   "XDG_STATE_HOME": home + "/state", "XDG_CACHE_HOME": home + "/cache",
                   "KESP_DB": kesp_db, "KESP_VIM_FILES": vim_files, "KESP_PICTURE_READY": ready}
    init = os.path.join(os.path.dirname(os.path.abspath(__file__)), "init.lua")
    # A server of our own, on its own socket, with no status line: the pane is the whole window.
    socket = os.path.join(work, "tmux.socket")
    config = os.path.join(work, "tmux.conf")
    with open(config, "w") as conf:
        conf.write('set -g status off\nset -g default-terminal "tmux-256color"\nset -ga terminal-features ",*:RGB"\n')
    tmux_command = [tmux, "-S", socket, "-f", config]
    command = " ".join("%s=%s" % (name, shlex.quote(value)) for name, value in environment.items())
    command += " %s -u %s -i NONE plan.txt" % (shlex.quote(nvim), shlex.quote(init))
    run(tmux_command + ["new-session", "-d", "-s", "picture", "-x", str(COLUMNS), "-y", str(ROWS),
                        "-c", sample, command], env=dict(os.environ, TERM="xterm-256color"))
    try:
        deadline = time.time() + 40
        while not os.path.exists(ready) and time.time() < deadline:
            time.sleep(0.1)
        said = open(ready).read().strip() if os.path.exists(ready) else "nothing in 40 seconds"
        if said != "menu":
            sys.exit("Neovim: " + said + "\n" + run(tmux_command + ["capture-pane", "-p", "-t", "picture"]))
        return run(tmux_command + ["capture-pane", "-e", "-p", "-N", "-t", "picture"])
    finally:
        subprocess.run(tmux_command + ["kill-server"], capture_output=True)


def render(chromium, page, png):
    width = round(COLUMNS * CELL_WIDTH) + 2 * PADDING
    height = ROWS * LINE_HEIGHT + 2 * PADDING
    command = [chromium, "--headless", "--disable-gpu", "--hide-scrollbars", "--force-color-profile=srgb",
               "--window-size=%d,%d" % (width, height), "--screenshot=" + png, "file://" + page]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # chromium's sandbox does not run as root
    if os.path.exists(png):
        os.remove(png)
    subprocess.run(command, capture_output=True, timeout=120)
    if not os.path.exists(png):
        sys.exit("chromium wrote no picture of " + page)


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    kesp_db, nvim, tmux, chromium, vim_files, work, png = sys.argv[1:]
    work = os.path.abspath(work)
    screen = capture(os.path.abspath(kesp_db), nvim, tmux, os.path.abspath(vim_files), work)
    with open(os.path.join(work, "screen.ansi"), "w") as out:
        out.write(screen)
    page = os.path.join(work, "screen.html")
    with open(page, "w") as out:
        out.write(ansi_to_html(screen))
    render(chromium, page, os.path.abspath(png))
    print("wrote " + png)


if __name__ == "__main__":
    main()
