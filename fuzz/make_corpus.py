#!/usr/bin/env python3
"""Writes the seed corpora of the data-file fuzz targets into fuzz/corpus/.

Every file is made here from the formats themselves, by our own writers (the
TrueType face included), with openssl enc for the cipher and oggenc for the
Ogg Vorbis files. Run it from anywhere; it replaces the folders it writes, all of them or the
ones named on the command line (oggenc picks a new stream serial number for
each run, so the Ogg files change whenever they are written again).
"""
import base64
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

# The targets' own machines (fuzz/fuzzresources.h): counting bytes.
KEY0, IV0 = bytes(range(0x00, 0x20)), bytes(range(0x20, 0x30))
KEY1, IV1 = bytes(range(0x40, 0x60)), bytes(range(0x60, 0x70))


def corpus(name, files):
    if len(sys.argv) > 1 and name not in sys.argv[1:]:
        return
    folder = os.path.join(CORPUS, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file_name, data in files.items():
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(folder, file_name), "wb") as out:
            out.write(data)


def encipher(key, iv, plain):
    return subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()],
                          input=plain, capture_output=True, check=True).stdout


def raw_deflate(data, level=6):
    packer = zlib.compressobj(level, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


# --- a TrueType face of four glyphs -------------------------------------------

def glyph(contours):
    """A simple glyph of straight on-curve contours."""
    if not contours:
        return b""
    points = [p for contour in contours for p in contour]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    data = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for contour in contours:
        end += len(contour)
        data += struct.pack(">H", end)
    data += struct.pack(">H", 0) + bytes([1] * len(points))
    last = 0
    for x in xs:
        data += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        data += struct.pack(">h", y - last)
        last = y
    return data + b"\0" * (-len(data) % 4)


def truetype(glyphs, cmap):
    """glyphs: [(advance, contours)], cmap: {code: glyph index}."""
    count = len(glyphs)
    outlines = [glyph(contours) for _, contours in glyphs]
    loca, offset = b"", 0
    for outline in outlines:
        loca += struct.pack(">I", offset)
        offset += len(outline)
    loca += struct.pack(">I", offset)
    points = max(sum(len(c) for c in contours) for _, contours in glyphs)
    contours = max(len(contours) for _, contours in glyphs)

    segments = []
    for code in sorted(cmap):
        if segments and segments[-1][1] == code - 1 and cmap[code] - code == segments[-1][2]:
            segments[-1][1] = code
        else:
            segments.append([code, code, cmap[code] - code])
    segments.append([0xFFFF, 0xFFFF, 1])
    n = len(segments)
    search = 2 ** int(math.log2(n))
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 2 * search, int(math.log2(search)), 2 * n - 2 * search)
    sub += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", s[0]) for s in segments)
    sub += b"".join(struct.pack(">H", s[2] & 0xFFFF) for s in segments)
    sub += b"\0\0" * n
    name_text = "Fuzz".encode("utf-16-be")
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                             0, -200, 1000, 800, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0,
                             0, 0, 0, 0, 0, count),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, count, points, contours, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", advance, 0) for advance, _ in glyphs),
        b"cmap": struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub,
        b"loca": loca,
        b"glyf": b"".join(outlines),
        b"name": struct.pack(">HHHHHHHHH", 0, 1, 18, 3, 1, 0x409, 1, len(name_text), 0) + name_text,
        b"post": struct.pack(">IihhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    tags = sorted(tables)
    search = 2 ** int(math.log2(len(tags)))
    head = struct.pack(">IHHHH", 0x10000, len(tags), 16 * search, int(math.log2(search)), 16 * (len(tags) - search))
    offset = len(head) + 16 * len(tags)
    records, body = b"", b""
    for tag in tags:
        data = tables[tag]
        padded = data + b"\0" * (-len(data) % 4)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        records += tag + struct.pack(">III", checksum, offset + len(body), len(data))
        body += padded
    return head + records + body


def face():
    box = [[(100, 0), (100, 700), (500, 700), (500, 0)]]
    a = [[(50, 0), (350, 700), (650, 0)], [(250, 200), (450, 200), (350, 400)]]
    b = [[(100, 0), (100, 700), (600, 700), (600, 0)]]
    e = [[(80, 0), (300, 500), (520, 0)], [(250, 600), (350, 750), (400, 600)]]
    return truetype([(600, box), (700, a), (650, b), (600, e), (300, [])],
                    {ord("A"): 1, ord("B"): 2, 0xE9: 3, ord(" "): 4})


# --- Ogg Vorbis ------------------------------------------------------------------

def ogg(channels, rate, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as out:
            out.setnchannels(channels)
            out.setsampwidth(2)
            out.setframerate(rate)
            frames = b""
            for i in range(int(rate * seconds)):
                for c in range(channels):
                    frames += struct.pack("<h", int(12000 * math.sin(2 * math.pi * (440 + 220 * c) * i / rate)))
            out.writeframes(frames)
        result = os.path.join(tmp, "out.ogg")
        subprocess.run(["oggenc", "-Q", "-q", "0", "-o", result, wav], check=True)
        with open(result, "rb") as f:
            return f.read()


def main():
    module = "Module\n  name: client\n  description: the client\n  author: us\n  autoload: true\n" \
             "  autoload-priority: 100\n  reloadable: false\n  sandboxed: true\n" \
             "  dependencies: [ corelib, gamelib ]\n  scripts: [ one, two.ksx ]\n" \
             "  load-later:\n    - extras\n  @onLoad: init()\n  @onUnload: |\n    terminate()\n    done()\n"

    # The first byte picks a general file (even) or a sprite file (odd).
    plain = module.encode()
    corpus("ciphered", {
        "general": b"\0" + encipher(KEY0, IV0, plain),
        "sprite": b"\1" + encipher(KEY1, IV1, bytes(range(256)) * 3),
        "one_block": b"\0" + encipher(KEY0, IV0, b"sixteen bytes!!!"),
        "empty_content": b"\0" + encipher(KEY0, IV0, b""),
        "empty_file": b"\0",
        "wrong_key": b"\0" + encipher(KEY1, IV1, plain),
        "truncated": b"\0" + encipher(KEY0, IV0, plain)[:-16],
        "torn_block": b"\0" + encipher(KEY0, IV0, plain)[:-5],
        "plain": b"\0" + plain,
    })

    text = b"Kestrune " * 40 + bytes(range(256))
    corpus("inflate", {
        "text": base64.b64encode(raw_deflate(text)),
        "stored": base64.b64encode(raw_deflate(b"short", 0)),
        "truncated": base64.b64encode(raw_deflate(text)[:-7]),
        "zlib_wrapped": base64.b64encode(zlib.compress(text)),
        "raw_stream": raw_deflate(text, 9),
        "bomb": base64.b64encode(raw_deflate(b"\0" * (1 << 20), 9)),
        "bad_base64": b"QUJD=RA",
    })

    corpus("settings", {
        "typical": "window-size: 800 600\nwindow-maximized: false\nservers\n  - a.example\n  - b.example\n"
                   "remember\n  account: x\n  nested\n    deeper: 1\n",
        "empty": "",
        "lists": "list: [ 1, 2, 3 ]\n- anonymous\n- entries\nblock: |\n  two\n  lines\n",
        "bad_indent": "a: 1\n   b: 2\n c: 3\n",
        "duplicate_keys": "key: 1\nkey: 2\nkey\n  - 3\n",
    })

    corpus("module", {
        "one": module,
        "two_named_alike": module + "\0" + module.replace("client", "client\n  version: 2"),
        "depend_on_each_other": "Module\n  name: a\n  dependencies: [ b ]\n\0Module\n  name: b\n  dependencies: [ a ]\n",
        "depends_on_itself": "Module\n  name: self\n  dependencies:\n    - self\n",
        "no_name": "Module\n  description: nameless\n\0Other\n  name: x\n",
        "bad_values": "Module\n  name: m\n  autoload-priority: high\n  autoload: maybe\n",
    })

    nested = b"\x04" * 1100
    corpus("luaqzml", {
        "tree": b"\0" + b"Window\n  size: 10 20\n  visible: true\n  ratio: 1.5\n  - item\n  - 12\n"
                        b"  inner\n    empty: ~\n    list: [ a, b ]\n",
        "scalars": b"\0" + b"a: -\nb: 99999999999\nc: false\nd: 1e300\n",
        "table_ops": bytes([1, 0x00, 0x01, 0x42, 0x83, 0xC3, 0x04, 0x00, 0x05, 0x06, 0x0E, 0x02, 0x0A, 0x07]),
        "nested_past_bound": b"\1" + nested + b"\x00",
        "holds_itself": b"\1\x04\x0E\x05",
    })

    font = "Font\n  name: fuzz\n  texture: grid\n  height: 8\n  glyph-size: 8 8\n  first-glyph: 32\n"
    corpus("bitmapfont", {
        "grid": font + "  spacing: 1 2\n  y-offset: 1\n  space-width: 3\n",
        "fixed": font + "  fixed-glyph-width: 6\n  glyph-extra-width: 1 2\n  spacer-no-spacing: true\n",
        "source": font + "  texture-source: grid.kfx\n  default: true\n",
        "first_glyph_high": font.replace("first-glyph: 32", "first-glyph: 250"),
        "cell_too_tall": font.replace("glyph-size: 8 8", "glyph-size: 8 9000"),
        "missing_texture": font.replace("texture: grid", "texture: nowhere"),
        "no_size": "Font\n  name: bare\n  texture: grid\n  height: 8\n",
        # A smaller font that names its own file: the loop is logged, not followed.
        "smaller_self": "Font\n  name: x\n  texture: grid\n  height: 8\n  glyph-size: 8 8\n  smaller: fuzz\n",
    })

    ttf = face()
    corpus("ttffont", {
        "face": ttf,
        "truncated": ttf[: len(ttf) // 2],
        "header_only": ttf[:12],
        "not_a_face": b"OTTO" + b"\0" * 60,
    })

    particles = ("Particle\n  name: spark\n  duration: 0.5\n  min-position-radius: 0\n  max-position-radius: 4\n"
                 "  min-velocity: 10\n  max-velocity: 40\n  min-velocity-angle: 0\n  max-velocity-angle: 360\n"
                 "  acceleration: 5\n  start-size: 4 4\n  final-size: 1 1\n  colors: #ffffffff #ff000000\n"
                 "  colors-stops: 0 1\n  texture: spark\n  composition-mode: addition\n"
                 "Effect\n  name: burst\n  description: sparks\n  System\n    Emitter\n      position: 0 0\n"
                 "      duration: 0.3\n      delay: 0.05\n      burst-rate: 30\n      burst-count: 8\n"
                 "      particle-type: spark\n    GravityAffector\n      angle: 90\n      gravity: 40\n"
                 "    AttractionAffector\n      position: 5 5\n      acceleration: 30\n      reduction: 1\n"
                 "      repelish: true\n      delay: 0.1\n      duration: 0.2\n")
    corpus("particles", {
        "burst": particles,
        "endless": particles.replace("duration: 0.3", "duration: 0").replace("burst-rate: 30", "burst-rate: 1000000000"),
        "colors_mismatch": particles.replace("colors-stops: 0 1", "colors-stops: 0"),
        "unknown_type": particles.replace("particle-type: spark", "particle-type: none"),
    })

    if len(sys.argv) > 1 and "oggsoundfile" not in sys.argv[1:]:
        return
    song = ogg(1, 8000, 0.2)
    corpus("oggsoundfile", {
        "mono": song,
        "stereo": ogg(2, 11025, 0.1),
        "truncated": song[: len(song) * 2 // 3],
        "headers_only": song[:200],
        "damaged_page": song[:1000] + b"\xff" * 64 + song[1064:],
    })


if __name__ == "__main__":
    main()
