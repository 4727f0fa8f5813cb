#!/usr/bin/python3
"""Makes the picture fixtures of the tests in this folder.

Bitmaps are written byte by byte from the layouts of the BMP format, so they do not depend on the
program's own reader or writer. Each valid bitmap has a PNG beside it with the pixels it is meant to
hold (<name>.expected.png); the script checks that ImageMagick, and Pillow where it reads the form
correctly (Pillow 9.4 misreads RLE deltas and odd RLE4 literals, and skips 52/56-byte headers),
decode each bitmap to those pixels. Hostile bitmaps are named after what they break. JPEG and PNG files come
from Pillow.

Run it from anywhere: /usr/bin/python3 tests/data/make_fixtures.py
"""

import io
import os
import struct
import subprocess

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3


# ---------------------------------------------------------------------------- pictures

# Sixteen colours with no pattern in their bytes, exact white and black among them.
COLOURS16 = [
    (255, 255, 255), (0, 0, 0), (200, 17, 34), (12, 180, 90),
    (30, 60, 230), (250, 240, 5), (128, 128, 128), (1, 2, 3),
    (254, 128, 7), (77, 0, 177), (0, 201, 202), (99, 88, 77),
    (64, 255, 64), (255, 64, 255), (140, 70, 35), (5, 250, 123),
]

# Colours whose channels are all 0 or 255: exact at every channel depth.
PURE8 = [(r, g, b) for r in (0, 255) for g in (0, 255) for b in (0, 255)]

TWO = [(16, 32, 128), (240, 224, 16)]


def indexed_picture(width, height, ncolours, rule):
    return [[rule(x, y) % ncolours for x in range(width)] for y in range(height)]


PATTERN16 = indexed_picture(13, 7, 16, lambda x, y: x + 3 * y + (x * y) // 5)
PATTERN8 = indexed_picture(11, 6, 8, lambda x, y: 2 * x + y)
PATTERN2 = indexed_picture(19, 5, 2, lambda x, y: (x * y + x // 3) % 2)


def colours_of(indices, palette):
    return [[palette[i] for i in row] for row in indices]


def save_expected(name, rows):
    img = Image.new("RGB", (len(rows[0]), len(rows)))
    img.putdata([c for row in rows for c in row])
    img.save(os.path.join(HERE, name + ".expected.png"))


# ---------------------------------------------------------------------------- BMP writing

def file_header(total, offset):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, offset)


def info_header(size, width, height, bpp, compression=BI_RGB, colours_used=0, planes=1,
                masks=(0, 0, 0, 0), image_size=0):
    """BITMAPINFOHEADER (40) and its longer kinds (52, 56, 108, 124 bytes)."""
    h = struct.pack("<IiiHHIIiiII", size, width, height, planes, bpp, compression, image_size,
                    2835, 2835, colours_used, 0)
    if size >= 52:
        h += struct.pack("<III", *masks[:3])
    if size >= 56:
        h += struct.pack("<I", masks[3])
    if size >= 108:
        h += struct.pack("<I", 0x73524742)  # 'sRGB'
        h += bytes(36 + 12)                 # end points, gamma
    if size >= 124:
        h += struct.pack("<IIII", 4, 0, 0, 0)
    assert len(h) == size
    return h


def core_header(width, height, bpp):
    return struct.pack("<IHHHH", 12, width, height, 1, bpp)


def palette_bytes(palette, entry=4):
    return b"".join(bytes((b, g, r, 0)[:entry]) for r, g, b in palette)


def bitmap(info, tables, pixels):
    offset = 14 + len(info) + len(tables)
    return file_header(offset + len(pixels), offset) + info + tables + pixels


def pad(row):
    return row + bytes(-len(row) % 4)


def file_rows(rows, top_down=False):
    return rows if top_down else list(reversed(rows))


def pack_indexed(indices, bpp, top_down=False):
    out = b""
    for row in file_rows(indices, top_down):
        bits = "".join(format(i, "0%db" % bpp) for i in row)
        bits += "0" * (-len(bits) % 8)
        out += pad(bytes(int(bits[k:k + 8], 2) for k in range(0, len(bits), 8)))
    return out


def pack24(rows, top_down=False):
    return b"".join(pad(b"".join(bytes((b, g, r)) for r, g, b in row))
                    for row in file_rows(rows, top_down))


def channel_bits(value, mask):
    """A 0/255 (or exact 8-bit) channel placed into a mask."""
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return (value * top // 255) << shift


def pack_masked(rows, bpp, masks, filler=0):
    out = b""
    fmt = "<H" if bpp == 16 else "<I"
    for row in file_rows(rows):
        data = b""
        for r, g, b in row:
            v = channel_bits(r, masks[0]) | channel_bits(g, masks[1]) | channel_bits(b, masks[2]) | filler
            data += struct.pack(fmt, v)
        out += pad(data)
    return out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def check_with_pillow(name, rows):
    """Pillow, an independent reader, must see the intended pixels."""
    with Image.open(os.path.join(HERE, name)) as img:
        got = list(img.convert("RGB").getdata())
    want = [c for row in rows for c in row]
    assert got == want, name


def check_with_imagemagick(name, rows):
    """ImageMagick, a second independent reader, must see them too."""
    got = subprocess.run(["convert", os.path.join(HERE, name), "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    assert got == b"".join(bytes(c) for row in rows for c in row), name


def valid(name, data, rows, pillow=True):
    write(name, data)
    save_expected(name[:-4], rows)
    check_with_imagemagick(name, rows)
    if pillow:
        check_with_pillow(name, rows)


# ---------------------------------------------------------------------------- RLE

def rle8_stream(indices):
    """Encodes rows bottom-up with every kind of RLE8 record: runs, literals (odd and even),
    a delta over a stretch of index 0, an end of line and an end of bitmap."""
    out = b""
    for row in reversed(indices):
        x = 0
        w = len(row)
        while x < w:
            if all(i == 0 for i in row[x:]):
                break  # end of line leaves index 0
            run = 1
            while x + run < w and row[x + run] == row[x] and run < 255:
                run += 1
            if row[x] == 0 and run >= 3:
                out += bytes((0, 2, run, 0))  # delta right
            elif run >= 2:
                out += bytes((run, row[x]))
            else:
                lit = 1
                while x + lit < w and (x + lit + 1 >= w or row[x + lit] != row[x + lit + 1]) and lit < 255:
                    lit += 1
                if lit >= 3:
                    out += bytes((0, lit)) + bytes(row[x:x + lit]) + bytes(lit % 2)
                    run = lit
                else:
                    out += bytes((1, row[x]))
                    run = 1
            x += run
        out += bytes((0, 0))
    return out[:-2] + bytes((0, 1))


def rle4_stream(indices):
    """RLE4 with every kind of record: runs of two alternating colours, literals of odd and even
    lengths (with and without padding), deltas, end of line and end of bitmap."""
    out = b""
    for row in reversed(indices):
        x, w = 0, len(row)
        literal = 5
        while x < w:
            rest = row[x:]
            if not any(rest):
                break
            zeros = next(k for k, i in enumerate(rest) if i)
            if zeros >= 3:
                out += bytes((0, 2, zeros, 0))
                x += zeros
                continue
            run = min(2, len(rest))
            while run < len(rest) and run < 255 and rest[run] == rest[run - 2]:
                run += 1
            if run >= 4 or len(rest) < 3:
                out += bytes((run, (rest[0] << 4) | (rest[1] if run > 1 else 0)))
                x += run
                continue
            n = min(literal, len(rest))
            literal = 9 - literal  # 5, 4, 5, 4, ...
            nib = rest[:n] + [0] * (n % 2)
            data = bytes((nib[k] << 4) | nib[k + 1] for k in range(0, len(nib), 2))
            out += bytes((0, n)) + data + bytes(len(data) % 2)
            x += n
        out += bytes((0, 0))
    return out[:-2] + bytes((0, 1))


# ---------------------------------------------------------------------------- the files

def make_bitmaps():
    p16 = colours_of(PATTERN16, COLOURS16)
    p8 = colours_of(PATTERN8, PURE8)
    p2 = colours_of(PATTERN2, TWO)
    w16, h16 = 13, 7

    valid("pal1.bmp", bitmap(info_header(40, 19, 5, 1), palette_bytes(TWO), pack_indexed(PATTERN2, 1)), p2)
    valid("pal4.bmp", bitmap(info_header(40, w16, h16, 4), palette_bytes(COLOURS16),
                             pack_indexed(PATTERN16, 4)), p16)
    # 8 bits a pixel with a colour table of only the 16 colours used
    valid("pal8-short-palette.bmp", bitmap(info_header(40, w16, h16, 8, colours_used=16),
                                           palette_bytes(COLOURS16), pack_indexed(PATTERN16, 8)), p16)
    valid("pal8-v4-header.bmp", bitmap(info_header(108, w16, h16, 8), palette_bytes(COLOURS16 + [(0, 0, 0)] * 240),
                                       pack_indexed(PATTERN16, 8)), p16)
    valid("core-header-pal8.bmp", bitmap(core_header(w16, h16, 8),
                                         palette_bytes(COLOURS16 + [(9, 9, 9)] * 240, entry=3),
                                         pack_indexed(PATTERN16, 8)), p16)
    valid("core-header-rgb24.bmp", bitmap(core_header(w16, h16, 24), b"", pack24(p16)), p16)
    valid("rgb24.bmp", bitmap(info_header(40, w16, h16, 24), b"", pack24(p16)), p16)
    valid("rgb24-top-down.bmp", bitmap(info_header(40, w16, -h16, 24), b"", pack24(p16, top_down=True)), p16)
    # the fourth byte of each pixel carries junk that must not show
    valid("rgb32.bmp", bitmap(info_header(40, w16, h16, 32), b"",
                              pack_masked(p16, 32, (0xFF0000, 0xFF00, 0xFF), filler=0x7F000000)), p16)
    rgbx = (0xFF000000, 0x00FF0000, 0x0000FF00)
    valid("bitfields32.bmp", bitmap(info_header(40, w16, h16, 32, BI_BITFIELDS), struct.pack("<III", *rgbx),
                                    pack_masked(p16, 32, rgbx, filler=0x5A)), p16)
    # a 124-byte header with an alpha mask: the alpha byte is dropped
    valid("bitfields32-v5-alpha.bmp",
          bitmap(info_header(124, w16, h16, 32, BI_BITFIELDS, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)), b"",
                 pack_masked(p16, 32, (0xFF0000, 0xFF00, 0xFF), filler=0x33000000)), p16)

    m555 = (0x7C00, 0x03E0, 0x001F)
    m565 = (0xF800, 0x07E0, 0x001F)
    valid("rgb16-555.bmp", bitmap(info_header(40, 11, 6, 16), b"", pack_masked(p8, 16, m555)), p8)
    valid("bitfields16-565.bmp", bitmap(info_header(40, 11, 6, 16, BI_BITFIELDS), struct.pack("<III", *m565),
                                        pack_masked(p8, 16, m565)), p8)
    # 52- and 56-byte headers carry their masks inside (Pillow does not read these)
    valid("bitfields16-565-v2-header.bmp", bitmap(info_header(52, 11, 6, 16, BI_BITFIELDS, masks=m565 + (0,)), b"",
                                                  pack_masked(p8, 16, m565)), p8, pillow=False)
    valid("bitfields16-565-v3-header.bmp",
          bitmap(info_header(56, 11, 6, 16, BI_BITFIELDS, masks=m565 + (0,)), b"",
                 pack_masked(p8, 16, m565)), p8, pillow=False)

    # run-length pictures: long runs, stretches of index 0 and literal stretches
    rle_rule = lambda x, y: 0 if (y == 2 or 4 <= x < 9) else (3 if x < 4 + y else (x * 7 + y) % 16)
    rle_indices = indexed_picture(21, 7, 16, rle_rule)
    rle_indices[5] = [0] * 21  # a whole row left to the delta and end-of-line records
    rle_palette = [(10, 20, 30)] + COLOURS16[1:]  # index 0 is not black, so skipped pixels show it
    rle_rows = colours_of(rle_indices, rle_palette)
    valid("rle8.bmp", bitmap(info_header(40, 21, 7, 8, BI_RLE8, colours_used=16), palette_bytes(rle_palette),
                             rle8_stream(rle_indices)), rle_rows, pillow=False)
    valid("rle4.bmp", bitmap(info_header(40, 21, 7, 4, BI_RLE4), palette_bytes(rle_palette),
                             rle4_stream(rle_indices)), rle_rows, pillow=False)

    make_hostile_bitmaps(p16)


def make_hostile_bitmaps(p16):
    w16, h16 = 13, 7
    good24 = bitmap(info_header(40, w16, h16, 24), b"", pack24(p16))
    good8 = bitmap(info_header(40, w16, h16, 8), palette_bytes(COLOURS16 + [(0, 0, 0)] * 240),
                   pack_indexed(PATTERN16, 8))

    write("not-bmp.bmp", b"This text file is not a bitmap at all.\n")
    write("short-file-header.bmp", b"BM\x10\x00\x00\x00\x00")
    write("truncated-info-header.bmp", good24[:14 + 20])
    write("truncated-colour-table.bmp", good8[:14 + 40 + 100])
    write("truncated-pixels.bmp", good24[:-40])
    write("truncated-bitfield-masks.bmp", bitmap(info_header(40, 2, 2, 16, BI_BITFIELDS), b"", b"")[:14 + 40 + 6])
    write("bad-planes.bmp", bitmap(info_header(40, w16, h16, 24, planes=2), b"", pack24(p16)))
    write("bad-header-size.bmp", good24[:14] + struct.pack("<I", 41) + good24[18:])
    write("bad-bits-per-pixel.bmp", bitmap(info_header(40, w16, h16, 7), b"", pack24(p16)))
    write("bad-compression.bmp", bitmap(info_header(40, w16, h16, 24, BI_RLE8), b"", pack24(p16)))
    write("zero-width.bmp", bitmap(info_header(40, 0, h16, 24), b"", b"\0" * 64))
    write("noncontiguous-mask.bmp", bitmap(info_header(40, 2, 2, 16, BI_BITFIELDS), struct.pack("<III", 0xF00F, 0x07E0, 0x001F),
                                           bytes(8)))
    # 100000 x 100000 pixels claimed by a 54-byte file
    write("absurd-size.bmp", bitmap(info_header(40, 100000, 100000, 24), b"", b""))

    # Palette with two entries, pixels naming entries 0..5: those past the table read black.
    idx = indexed_picture(6, 2, 6, lambda x, y: x)
    write("palette-index-past-table.bmp", bitmap(info_header(40, 6, 2, 8, colours_used=2),
                                                 palette_bytes(TWO), pack_indexed(idx, 8)))
    save_expected("palette-index-past-table", [[TWO[i] if i < 2 else (0, 0, 0) for i in row] for row in idx])

    # RLE8 records that reach past the row and the picture: a run of 10 and a literal of 9 on a
    # 5-pixel row are cut at its end (a pixel written past it would land in the row below), a delta
    # beyond the right edge, and data ending without an end of bitmap. Rows are given bottom-up;
    # index 0 (grey) fills what no record sets.
    pal = [(90, 90, 90), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
    stream = bytes((2, 2, 0, 0))                                  # two greens
    stream += bytes((10, 1, 0, 0))                                # a run of 10 reds
    stream += bytes((2, 2, 0, 9, 3, 4, 3, 4, 3, 4, 3, 4, 3, 0))   # 2 greens, then a literal of 9
    stream += bytes((0, 0))
    stream += bytes((0, 2, 3, 0, 1, 4, 0, 2, 5, 0, 3, 3))         # delta to x 3, a yellow, delta past the edge, blues cut off
    stream += bytes((0, 0, 1, 2))                                 # next row: one green, then the data end
    write("rle8-run-past-row.bmp", bitmap(info_header(40, 5, 5, 8, BI_RLE8, colours_used=5),
                                          palette_bytes(pal), stream))
    rows_bottom_up = [
        [2, 2, 0, 0, 0],
        [1, 1, 1, 1, 1],
        [2, 2, 3, 4, 3],
        [0, 0, 0, 4, 0],
        [2, 0, 0, 0, 0],
    ]
    save_expected("rle8-run-past-row", [[pal[i] for i in row] for row in reversed(rows_bottom_up)])

    # RLE8 whose delta moves below the last row: decoding stops there.
    stream = bytes((3, 1, 0, 2, 0, 9, 5, 2))
    write("rle8-delta-past-bottom.bmp", bitmap(info_header(40, 3, 2, 8, BI_RLE8, colours_used=5),
                                               palette_bytes(pal), stream))
    save_expected("rle8-delta-past-bottom", [[pal[0]] * 3, [pal[1]] * 3])


def make_jpegs_and_png():
    # Flat 16 x 16 blocks of colour: they decode to (nearly) their own colour.
    blocks = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255),
              (0, 0, 0), (255, 255, 0), (0, 255, 255), (128, 64, 32),
              (200, 200, 200), (40, 90, 160), (255, 128, 0), (90, 0, 90)]
    img = Image.new("RGB", (64, 48))
    for k, c in enumerate(blocks):
        img.paste(c, ((k % 4) * 16, (k // 4) * 16, (k % 4) * 16 + 16, (k // 4) * 16 + 16))
    img.save(os.path.join(HERE, "colour-blocks.jpg"), quality=95, subsampling=0)

    # A smooth photo-like picture with 2x2 chroma subsampling.
    photo = Image.new("RGB", (61, 45))
    photo.putdata([((x * 4) % 256, (y * 5 + x) % 256, (x * y) % 256) for y in range(45) for x in range(61)])
    photo.save(os.path.join(HERE, "photo.jpg"), quality=85)
    photo.save(os.path.join(HERE, "photo-progressive.jpg"), quality=85, progressive=True)
    with open(os.path.join(HERE, "photo.jpg"), "rb") as f:
        data = f.read()
    write("truncated.jpg", data[:len(data) * 2 // 3])

    grey = Image.new("L", (40, 24))
    grey.putdata([0 if x < 8 else 255 if x < 16 else 100 if x < 24 else (x * 3 + y * 5) % 256
                  for y in range(24) for x in range(40)])
    grey.save(os.path.join(HERE, "grey.jpg"), quality=95)

    # CMYK as Photoshop writes it (Adobe marker, inverted inks): red, green, blue, white, black.
    cmyk = Image.new("CMYK", (80, 16))
    inks = [(0, 255, 255, 0), (255, 0, 255, 0), (255, 255, 0, 0), (0, 0, 0, 0), (0, 0, 0, 255)]
    for k, c in enumerate(inks):
        cmyk.paste(c, (k * 16, 0, k * 16 + 16, 16))
    cmyk.save(os.path.join(HERE, "cmyk.jpg"), quality=95)

    # A picture claiming 65000 x 65000 pixels: the SOF dimensions of a small file patched.
    buf = io.BytesIO()
    Image.new("RGB", (16, 16), (1, 2, 3)).save(buf, format="JPEG")
    data = bytearray(buf.getvalue())
    sof = data.index(b"\xff\xc0")
    struct.pack_into(">HH", data, sof + 5, 65000, 65000)
    write("absurd-size.jpg", bytes(data))

    img.save(os.path.join(HERE, "picture.png"))

    # A progressive file with 600 copies of one of its scans: each scan is a pass over the whole
    # picture, so a decoder must stop such files early.
    buf = io.BytesIO()
    small = Image.new("L", (8, 8))
    small.putdata([x * 30 + y for y in range(8) for x in range(8)])
    small.save(buf, format="JPEG", progressive=True)
    data = buf.getvalue()
    scans = jpeg_scans(data)
    smallest = min(scans, key=lambda se: se[1] - se[0])
    scan = data[smallest[0]:smallest[1]]
    write("many-scans.jpg", data[:-2] + scan * 600 + data[-2:])

    # 300 of those scans, under that cap, on a 67-megapixel picture (8192 x 8192): each scan is
    # still a pass over the whole picture, so the number of scans allowed shrinks as pictures grow.
    large = bytearray(data[:-2] + scan * 300 + data[-2:])
    sof = large.index(b"\xff\xc2")
    struct.pack_into(">HH", large, sof + 5, 8192, 8192)
    write("many-scans-large-picture.jpg", bytes(large))


def jpeg_scans(data):
    """(start, end) of each SOS segment with its entropy-coded data."""
    scans = []
    pos = 2
    while pos < len(data):
        assert data[pos] == 0xFF
        marker = data[pos + 1]
        if marker == 0xD9:
            break
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        end = pos + 2 + length
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] not in (0x00, *range(0xD0, 0xD8))):
                end += 1
            scans.append((pos, end))
        pos = end
    return scans


if __name__ == "__main__":
    make_bitmaps()
    make_jpegs_and_png()
