#!/usr/bin/python3
"""Makes the TIFF and PNG fixtures of the tests, in tests/data/codecs/.

The files come from independent writers: Pillow, libtiff's tiffcp and ImageMagick's convert, and a
few odd or hostile TIFF forms are written byte by byte here. Beside each picture that should open,
<name>.expected.pnm holds the samples it is meant to give, as an independent reader (Pillow,
ImageMagick) decodes them: P6 (colour) or P5 (grey), maxval 255 or 65535, alpha already composed
over white as (v * a + M * (M - a) + M / 2) // M. Floating-point samples are scaled from their
lowest to their highest value onto 0..65535.

Run it from anywhere: /usr/bin/python3 tests/data/make_codec_fixtures.py
"""

import os
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "codecs")
W, H = 13, 7


def path(name):
    return os.path.join(HERE, name)


def rgb_rows():
    return [[((x * 37 + y * 11) % 256, (x * 5 + y * 60) % 256, (255 - x * 19 - y * 3) % 256) for x in range(W)]
            for y in range(H)]


def grey16_rows():
    # A dim picture, as a 12-bit camera gives it, with a bright and a black pixel.
    rows = [[(x * 97 + y * 211) % 4096 for x in range(W)] for y in range(H)]
    rows[0][0] = 0
    rows[H - 1][W - 1] = 4095
    return rows


def alpha_rows():
    return [[(x * 40 + y * 7) % 256 for x in range(W)] for y in range(H)]


def over_white(v, a, m):
    return (v * a + m * (m - a) + m // 2) // m


def write_pnm(name, rows, maximum, grey):
    """rows: lists of ints (grey) or of tuples (colour)."""
    fmt = ">H" if maximum > 255 else "B"
    data = bytearray()
    for row in rows:
        for p in row:
            for v in ((p,) if grey else p):
                data += struct.pack(fmt, v)
    header = b"%s\n%d %d\n%d\n" % (b"P5" if grey else b"P6", len(rows[0]), len(rows), maximum)
    with open(path(name + ".expected.pnm"), "wb") as f:
        f.write(header + bytes(data))


def pillow_rgb(name):
    """The file's pixels as Pillow decodes them, alpha over white, as 8-bit RGB rows."""
    img = Image.open(path(name))
    img.seek(0)
    if img.mode in ("RGBA", "LA", "PA") or (img.mode == "P" and "transparency" in img.info):
        img = img.convert("RGBA")
        px = list(img.getdata())
        flat = [tuple(over_white(c, p[3], 255) for c in p[:3]) for p in px]
    else:
        flat = list(img.convert("RGB").getdata())
    return [flat[y * img.width:(y + 1) * img.width] for y in range(img.height)]


def pillow_grey16(name):
    img = Image.open(path(name))
    flat = list(img.getdata())
    return [flat[y * img.width:(y + 1) * img.width] for y in range(img.height)]


def magick_samples(name, grey):
    """ImageMagick's decoding of the file's first page, alpha over white, at 16 bits."""
    out = subprocess.run(["convert", path(name) + "[0]", "-background", "white", "-alpha", "remove", "-depth", "16",
                          ("pgm:-" if grey else "ppm:-")], check=True, capture_output=True).stdout
    parts = out.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    data = parts[3]
    n = 1 if grey else 3
    vals = struct.unpack(">%dH" % (w * h * n), data[:w * h * n * 2])
    if grey:
        return [list(vals[y * w:(y + 1) * w]) for y in range(h)]
    return [[tuple(vals[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def rgb_image():
    img = Image.new("RGB", (W, H))
    img.putdata([p for row in rgb_rows() for p in row])
    return img


def rgba_image():
    img = Image.new("RGBA", (W, H))
    a = alpha_rows()
    img.putdata([p + (a[y][x],) for y, row in enumerate(rgb_rows()) for x, p in enumerate(row)])
    return img


def grey16_image():
    img = Image.new("I;16", (W, H))
    img.putdata([v for row in grey16_rows() for v in row])
    return img


def tiffcp(src, dst, *options):
    subprocess.run(["tiffcp", *options, path(src), path(dst)], check=True)


def expect_rgb(name, via_magick=False):
    rows = pillow_rgb(name)
    if via_magick: # a second, independent decoding must agree (within ImageMagick's rounding)
        m = magick_samples(name, grey=False)
        assert all(abs(c // 257 - e) <= 1 for mr, er in zip(m, rows) for mp, ep in zip(mr, er)
                   for c, e in zip(mp, ep)), name
    write_pnm(name, rows, 255, grey=False)


def expect_grey16(name, rows):
    assert magick_samples(name, grey=True) == rows, name
    write_pnm(name, rows, 65535, grey=True)


# ---------------------------------------------------------------------------- TIFF by hand

def raw_tiff(name, width, height, bits, spp, photometric, data, extra=None, sample_format=None):
    """An uncompressed one-strip little-endian TIFF with the given fields."""
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1), (262, 3, 1, photometric),
               (273, 4, 1, 0), (277, 3, 1, spp), (278, 4, 1, height), (279, 4, 1, len(data))]
    if extra is not None:
        entries.append((338, 3, 1, extra))
    if sample_format is not None:
        entries.append((339, 3, 1, sample_format))
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    out = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_at
        out += struct.pack("<HHI", tag, typ, count)
        out += struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value)
    out += struct.pack("<I", 0) + data
    with open(path(name), "wb") as f:
        f.write(out)


def make_tiffs():
    grey16_image().save(path("grey16.tif"))
    expect_grey16("grey16.tif", grey16_rows())
    tiffcp("grey16.tif", "grey16-big-endian.tif", "-B")
    expect_grey16("grey16-big-endian.tif", grey16_rows())
    tiffcp("grey16.tif", "grey16-deflate-tiled.tif", "-c", "zip", "-t", "-w", "16", "-l", "16")
    expect_grey16("grey16-deflate-tiled.tif", grey16_rows())
    tiffcp("grey16.tif", "grey16-bigtiff.tif", "-8", "-c", "lzw")
    expect_grey16("grey16-bigtiff.tif", grey16_rows())

    grey = rgb_image().convert("L")
    grey.save(path("grey8.tif"))
    expect_rgb("grey8.tif", via_magick=True)
    rgb_image().save(path("rgb8-lzw.tif"), compression="tiff_lzw")
    expect_rgb("rgb8-lzw.tif", via_magick=True)
    tiffcp("rgb8-lzw.tif", "rgb8-planar-packbits.tif", "-p", "separate", "-c", "packbits")
    expect_rgb("rgb8-planar-packbits.tif", via_magick=True)
    tiffcp("rgb8-lzw.tif", "rgb8-tiled-deflate.tif", "-t", "-w", "16", "-l", "16", "-c", "zip")
    expect_rgb("rgb8-tiled-deflate.tif", via_magick=True)
    rgba_image().save(path("rgba8.tif"))
    expect_rgb("rgba8.tif")
    rgb_image().quantize(16).save(path("palette8.tif"))
    expect_rgb("palette8.tif", via_magick=True)
    rgb_image().convert("1").save(path("bilevel-group4.tif"), compression="group4")
    expect_rgb("bilevel-group4.tif", via_magick=True)
    rgb_image().convert("CMYK").save(path("cmyk8.tif"))
    expect_rgb("cmyk8.tif")
    subprocess.run(["convert", path("rgb8-lzw.tif"), "-depth", "16", path("rgb16.tif")], check=True)
    m = magick_samples("rgb16.tif", grey=False)
    assert m == [[tuple(c * 257 for c in p) for p in row] for row in rgb_rows()]
    write_pnm("rgb16.tif", m, 65535, grey=False)

    # Three pages: the first is opened.
    pages = [rgb_image(), rgb_image().convert("L").convert("RGB"), rgb_image().transpose(Image.FLIP_LEFT_RIGHT)]
    pages[0].save(path("three-pages.tif"), save_all=True, append_images=pages[1:])
    expect_rgb("three-pages.tif")

    # 32-bit floating point samples, scaled onto 16 bits from their lowest to their highest value.
    floats = [[(x - 6) * 0.25 + y * 1.5 for x in range(W)] for y in range(H)]
    img = Image.new("F", (W, H))
    img.putdata([v for row in floats for v in row])
    img.save(path("grey-float32.tif"))
    lo = min(min(r) for r in floats)
    hi = max(max(r) for r in floats)
    write_pnm("grey-float32.tif", [[int((v - lo) / (hi - lo) * 65535 + 0.5) for v in row] for row in floats], 65535, True)

    # By hand: 2-bit grey with white as zero (scaled to 8 bits), and forms that are refused.
    two = [[(x + y) % 4 for x in range(8)] for y in range(3)]
    packed = bytes(sum(v << (6 - 2 * i) for i, v in enumerate(row[k:k + 4])) for row in two for k in (0, 4))
    raw_tiff("grey2-white-is-zero.tif", 8, 3, 2, 1, 0, packed)
    write_pnm("grey2-white-is-zero.tif", [[tuple([(3 - v) * 85] * 3) for v in row] for row in two], 255, grey=False)
    assert pillow_rgb("grey2-white-is-zero.tif") == [[tuple([(3 - v) * 85] * 3) for v in row] for row in two]
    raw_tiff("five-samples.tif", 2, 2, 8, 5, 2, bytes(20), extra=0)
    raw_tiff("grey12.tif", 2, 2, 12, 1, 1, bytes(6))
    raw_tiff("grey-float64.tif", 2, 2, 64, 1, 1, bytes(32), sample_format=3)
    with open(path("grey16.tif"), "rb") as f:
        whole = f.read()
    with open(path("truncated.tif"), "wb") as f:
        f.write(whole[:len(whole) // 2])


# ---------------------------------------------------------------------------- PNG

def make_pngs():
    rgb_image().save(path("rgb8.png"))
    expect_rgb("rgb8.png", via_magick=True)
    rgb_image().convert("L").save(path("grey8.png"))
    expect_rgb("grey8.png", via_magick=True)
    rgb_image().convert("1").save(path("grey1.png"))
    expect_rgb("grey1.png", via_magick=True)
    rgba_image().save(path("rgba8.png"))
    expect_rgb("rgba8.png")
    rgba_image().convert("LA").save(path("grey-alpha8.png"))
    expect_rgb("grey-alpha8.png")
    pal = rgb_image().quantize(8)
    pal.info["transparency"] = 3
    pal.save(path("palette-trns.png"), transparency=3)
    expect_rgb("palette-trns.png")
    grey16_image().save(path("grey16.png"))
    expect_grey16("grey16.png", grey16_rows())
    subprocess.run(["convert", path("rgb8.png"), "-depth", "16", "-evaluate", "multiply", "0.9", "PNG48:" + path("rgb16.png")],
                   check=True)
    m = magick_samples("rgb16.png", grey=False)
    write_pnm("rgb16.png", m, 65535, grey=False)
    subprocess.run(["convert", path("rgba8.png"), "-depth", "16", "PNG64:" + path("rgba16.png")], check=True)
    # ImageMagick's own composition at 16 bits is the independent decoding here.
    write_pnm("rgba16.png", magick_samples("rgba16.png", grey=False), 65535, grey=False)
    subprocess.run(["convert", path("rgb8.png"), "-interlace", "PNG", path("rgb8-interlaced.png")], check=True)
    expect_rgb("rgb8-interlaced.png", via_magick=True)
    subprocess.run(["convert", path("rgba8.png"), "-interlace", "PNG", path("rgba8-interlaced.png")], check=True)
    expect_rgb("rgba8-interlaced.png")
    with open(path("rgb8.png"), "rb") as f:
        whole = f.read()
    with open(path("truncated.png"), "wb") as f:
        f.write(whole[:len(whole) - 30])


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    make_tiffs()
    make_pngs()
