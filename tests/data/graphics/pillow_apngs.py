"""Writes animated PNGs with Pillow and, beside each, the frames Pillow's own
reader gives back, for the decoder tests to compare against.

usage: pillow_apngs.py OUTDIR

For every case NAME it writes NAME.png (the animation), NAME.rgba (every frame
Pillow reads, as RGBA bytes, one after another) and NAME.txt ("hidden H",
"size W H", "frames N", "durations D1 D2 ...").
"""
import itertools
import os
import random
import sys

from PIL import Image, ImageSequence

W, H = 17, 11
DURATIONS = [100, 250, 40, 1000, 33, 65535]


def random_frames(rng, count, mode):
    """A first frame over the whole canvas, then frames that each change one
    rectangle, so Pillow's writer stores partial regions. Alpha is 0 or 255:
    Pillow's reader pastes through a mask, which agrees with the over rule
    only there."""
    frames = []
    im = Image.new("RGBA", (W, H))
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = (rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice((0, 255, 255)))
    frames.append(im.copy())
    for _ in range(count - 1):
        x0, y0 = rng.randrange(W - 3), rng.randrange(H - 3)
        x1, y1 = rng.randrange(x0 + 2, W + 1), rng.randrange(y0 + 2, H + 1)
        px = im.load()
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[x, y] = (rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice((0, 255, 255)))
        frames.append(im.copy())
    if mode != "RGBA":
        frames = [f.convert(mode) for f in frames]
    return frames


def write_case(outdir, name, frames, hidden, disposal, blend):
    count = len(frames) - (1 if hidden else 0)
    durations = DURATIONS[:count]
    path = os.path.join(outdir, name + ".png")
    frames[0].save(path, save_all=True, append_images=frames[1:], default_image=hidden,
                   duration=durations, disposal=disposal[:count], blend=blend[:count], loop=3)
    with Image.open(path) as im:
        read = [f.convert("RGBA").tobytes() for f in ImageSequence.Iterator(im)]
        read_durations = []
        for i in range(im.n_frames):
            im.seek(i)
            read_durations.append(int(im.info.get("duration", 0)))
    with open(os.path.join(outdir, name + ".rgba"), "wb") as f:
        for r in read:
            f.write(r)
    animated = read_durations[1:] if hidden else read_durations
    with open(os.path.join(outdir, name + ".txt"), "w") as f:
        f.write("hidden %d\nsize %d %d\nframes %d\ndurations %s\n"
                % (int(hidden), W, H, len(read), " ".join(str(d) for d in animated)))


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(20240501)
    disposals = {"none": [0] * 6, "background": [1] * 6, "previous": [2] * 6, "mixed": [0, 1, 2, 2, 1, 0]}
    # The first frame's blend op is always source: the over rule needs a
    # canvas, and the first frame has none (Pillow would blend it onto the
    # hidden default image).
    blends = {"source": [0] * 6, "over": [0, 1, 1, 1, 1, 1], "mixed": [0, 1, 0, 1, 0, 1]}
    for hidden, (dname, disposal), (bname, blend) in itertools.product(
            (False, True), disposals.items(), blends.items()):
        frames = random_frames(rng, 6, "RGBA")
        if hidden and disposal[0] == 2:
            # The first frame's "previous" means "background"; Pillow instead
            # restores the hidden default image, so that case is left to the
            # other layout.
            disposal = [1] + disposal[1:]
        write_case(outdir, "%s_%s_%s" % ("hidden" if hidden else "first", dname, bname),
                   frames, hidden, disposal, blend)
    # Other storage modes. Pillow clears a background-disposed region of an
    # RGB canvas to opaque black, the format to transparent black, so these
    # keep to the other dispose ops.
    for mode in ("RGB", "P"):
        for hidden in (False, True):
            frames = random_frames(rng, 5, mode)
            write_case(outdir, "%s_%s" % (mode.lower(), "hidden" if hidden else "first"), frames, hidden,
                       [0, 2, 0, 2, 0], [0, 0, 0, 0, 0])


if __name__ == "__main__":
    main()
