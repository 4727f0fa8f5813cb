#!/usr/bin/python3
"""Opening a picture as the user waits for it, measured from outside the program.

The real program runs on a virtual display (Xvfb). The script presses the keys a user would and
watches the window through the X server: the time from the Enter that accepts the Open image dialog
(or from the launch with a file on the command line) until the caption names the picture, and until
the window is painted after that (the picture on screen). Beside each, `djpeg -dct float` decodes the
same file in the same run. Needs xvfb, xdotool, python3-xlib, python3-pil and python3-numpy
(scripts/deps.sh --with-display-tools --with-bench-references).

    bench/open_from_outside.py build/Spotra [--runs 3] [--keep-folder] [--wrap "perf record -g -o FILE --"]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from Xlib import X, Xatom, display
from Xlib.error import BadWindow
from Xlib.ext import damage, xtest
from Xlib import XK

WIDTH, HEIGHT = 6000, 4000  # 24 MP, as a camera writes them


def photograph(path, seed):
    """A JPEG that codes like a photograph: gradients, 4-pixel blotches and per-pixel grain."""
    rng = np.random.default_rng(seed)
    y = np.linspace(0, 1, HEIGHT, dtype=np.float32)[:, None]
    x = np.linspace(0, 1, WIDTH, dtype=np.float32)[None, :]
    picture = np.empty((HEIGHT, WIDTH, 3), np.float32)
    picture[..., 0] = 60 + 120 * x + 40 * y
    picture[..., 1] = 50 + 100 * y + 30 * x
    picture[..., 2] = 90 + 80 * (1 - x)
    blotches = rng.integers(-40, 40, size=(HEIGHT // 4, WIDTH // 4, 3)).astype(np.float32)
    picture += np.repeat(np.repeat(blotches, 4, 0), 4, 1)
    picture += rng.normal(0, 6, size=(HEIGHT, WIDTH, 3)).astype(np.float32)
    Image.fromarray(np.clip(picture, 0, 255).astype(np.uint8)).save(path, quality=90)


def djpeg_seconds(path):
    start = time.perf_counter()
    subprocess.run(["djpeg", "-dct", "float", "-outfile", "/dev/null", path], check=True)
    return time.perf_counter() - start


class Screen:
    """The virtual display, seen through the X server."""

    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        self.d.damage_query_version()
        self.net_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)

    def title(self, window):
        try:
            p = window.get_full_property(self.net_name, self.utf8)
            if p is not None:
                return p.value.decode("utf-8", "replace")
            return window.get_wm_name() or ""
        except BadWindow:
            return ""

    def toplevel(self, wanted, timeout=30):
        """The top-level window whose caption wanted(caption) accepts."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for w in self.root.query_tree().children:
                try:
                    if w.get_attributes().map_state == X.IsViewable and wanted(self.title(w)):
                        return w
                except BadWindow:
                    pass
            time.sleep(0.02)
        raise TimeoutError("no window came up")

    def focus(self, window):
        # No window manager gives the focus on this display: the script does, as a click would.
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def watch(self, window):
        self.focus(window)
        window.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask)
        window.damage_create(damage.DamageReportRawRectangles)
        self.d.sync()
        self.drain()

    def drain(self):
        while self.d.pending_events():
            self.d.next_event()

    def wait(self, window, caption_wanted, timeout=60):
        """Seconds (perf_counter) at which the caption became wanted, and at which the window was
        next painted."""
        captioned = painted = None
        end = time.monotonic() + timeout
        while painted is None and time.monotonic() < end:
            if not self.d.pending_events():
                time.sleep(0.0005)
                continue
            ev = self.d.next_event()
            now = time.perf_counter()
            if captioned is None and ev.type == X.PropertyNotify and ev.window.id == window.id:
                if caption_wanted(self.title(window)):
                    captioned = now
            elif captioned is not None and type(ev).__name__ == "DamageNotify" and ev.drawable.id == window.id:
                painted = now
        if painted is None:
            raise TimeoutError("the picture did not come on screen (caption: %r)" % self.title(window))
        return captioned, painted

    def keys(self, *names):
        """Presses the named keys together (e.g. "Control_L", "o"), then lets them go."""
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(n)) for n in names]
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        self.d.sync()


class Program:
    wrapper = []  # e.g. perf record -g -o FILE --

    def __init__(self, spotra, screen_name, folder, arguments=()):
        self.env = dict(os.environ, DISPLAY=screen_name, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_DATA_HOME=os.path.join(folder, "data"),
                        XDG_CACHE_HOME=os.path.join(folder, "cache"))
        self.started = time.perf_counter()
        self.process = subprocess.Popen([*Program.wrapper, spotra, *arguments], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def open_through_dialog(screen, window, path):
    """Ctrl+O, the path typed, Enter: the seconds from Enter to the caption and to the paint."""
    screen.focus(window)
    screen.keys("Control_L", "o")
    dialog = screen.toplevel(lambda t: t == "Open image")
    time.sleep(0.4)
    screen.focus(dialog)
    subprocess.run(["xdotool", "type", "--delay", "2", path], env={"DISPLAY": screen.d.get_display_name()},
                   check=True)
    time.sleep(0.6)  # the dialog selects the typed file and previews it before the user presses Enter
    screen.drain()
    enter = time.perf_counter()
    screen.keys("Return")
    captioned, painted = screen.wait(window, lambda t: t.startswith(path + " - "))
    return captioned - enter, painted - enter


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("spotra")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep-folder", action="store_true")
    parser.add_argument("--wrap", default="", help='a command the program runs under, e.g. "perf record -g -o FILE --"')
    args = parser.parse_args()
    Program.wrapper = args.wrap.split()
    spotra = os.path.abspath(args.spotra)
    folder = tempfile.mkdtemp(prefix="spotra-open-")
    first, second = os.path.join(folder, "first.jpg"), os.path.join(folder, "second.jpg")
    photograph(first, 1)
    photograph(second, 2)
    screen_name = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", screen_name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    rows = {k: [] for k in ("djpeg", "first_caption", "first_paint", "second_caption", "second_paint",
                            "launch_empty", "launch_file_caption", "launch_file_paint")}
    try:
        screen = Screen(screen_name)
        for run in range(args.runs):
            rows["djpeg"].append(min(djpeg_seconds(first) for _ in range(3)))
            # A fresh process: the first open, then a second picture of the same size.
            program = Program(spotra, screen_name, os.path.join(folder, "run%d" % run))
            window = screen.toplevel(lambda t: t.startswith("[Empty] - "))
            screen.watch(window)
            time.sleep(0.5)
            c, p = open_through_dialog(screen, window, first)
            rows["first_caption"].append(c)
            rows["first_paint"].append(p)
            time.sleep(0.5)
            c, p = open_through_dialog(screen, window, second)
            rows["second_caption"].append(c)
            rows["second_paint"].append(p)
            program.stop()
            # From the launch: with no file to the empty window, with a file to its caption.
            program = Program(spotra, screen_name, os.path.join(folder, "empty%d" % run))
            screen.toplevel(lambda t: t.startswith("[Empty] - "))
            rows["launch_empty"].append(time.perf_counter() - program.started)
            program.stop()
            program = Program(spotra, screen_name, os.path.join(folder, "file%d" % run), [first])
            screen.toplevel(lambda t: t.startswith(first + " - "))
            rows["launch_file_caption"].append(time.perf_counter() - program.started)
            program.stop()
            time.sleep(0.3)
    finally:
        xvfb.kill()
        xvfb.wait()
        if not args.keep_folder:
            shutil.rmtree(folder, ignore_errors=True)

    djpeg = min(rows["djpeg"])
    best = {k: min(v) for k, v in rows.items() if v}
    print("load average: %.2f %.2f %.2f" % os.getloadavg())
    print("djpeg -dct float: best %.3f s (runs %s)" % (djpeg, " ".join("%.3f" % v for v in rows["djpeg"])))
    for key in ("first_caption", "first_paint", "second_caption", "second_paint"):
        values = rows[key]
        print("%-22s best %.3f s  median %.3f s  x_djpeg %.2f (runs %s)" % (
            key, min(values), statistics.median(values), min(values) / djpeg, " ".join("%.3f" % v for v in values)))
    launch = best["launch_file_caption"] - best["launch_empty"]
    print("launch with the file, minus launch to the empty window: %.3f s  x_djpeg %.2f (file %s; empty %s)" % (
        launch, launch / djpeg, " ".join("%.3f" % v for v in rows["launch_file_caption"]),
        " ".join("%.3f" % v for v in rows["launch_empty"])))


if __name__ == "__main__":
    sys.exit(main())
