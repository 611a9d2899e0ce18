#!/usr/bin/env python3
"""make_wave_seeds.py - writes the small seed waves of the wave parser's fuzz
target into fuzz/corpus/wave/: the usual chunk orders and the edges the parser
must survive. Run it from anywhere; it rewrites the same files each time."""
import os
import shutil
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "wave")


def fmt(channels=1, rate=22050, bits=16, length=16, extra=0):
    align = channels * bits // 8
    body = struct.pack("<HHIIHHH", 1, channels, rate, rate * align, align, bits, extra)
    return body[:length] + bytes(max(0, length - len(body)))


def chunk(tag, body, declared=None):
    n = len(body) if declared is None else declared
    return tag + struct.pack("<I", n) + body + (b"\0" if len(body) % 2 else b"")


def wave(*chunks, riff=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if riff is None else riff) + body


ramp = b"".join(struct.pack("<h", 1000 + 7 * i) for i in range(32))
seeds = {
    "usual_order.wav": wave(chunk(b"fmt ", fmt()), chunk(b"fact", b"\x20\0\0\0"), chunk(b"data", ramp)),
    "data_first.wav": wave(chunk(b"data", ramp), chunk(b"fmt ", fmt())),
    "odd_chunk_fill.wav": wave(chunk(b"fmt ", fmt()), chunk(b"LIST", b"abc"), chunk(b"data", ramp[:6])),
    "fmt_13.wav": wave(chunk(b"fmt ", fmt(length=13)), chunk(b"data", ramp)),
    "fmt_14.wav": wave(chunk(b"fmt ", fmt(length=14)), chunk(b"data", ramp)),
    "fmt_18_extra_36.wav": wave(chunk(b"fmt ", fmt(bits=8, length=18, extra=36)), chunk(b"data", b"\x80\x90\x70")),
    "empty_data_then_data.wav": wave(chunk(b"data", b""), chunk(b"fmt ", fmt()), chunk(b"data", ramp)),
    "truncated.wav": wave(chunk(b"fmt ", fmt()), chunk(b"data", ramp))[:50],
    "riff_length_lies_long.wav": wave(chunk(b"fmt ", fmt()), chunk(b"data", ramp), riff=0xFFFFFFFF),
    "riff_length_lies_short.wav": wave(chunk(b"fmt ", fmt()), chunk(b"data", ramp), riff=20),
    "chunk_length_wraps.wav": wave(chunk(b"fmt ", fmt()), chunk(b"junk", b"\0\0", 0xFFFFFFF7), chunk(b"data", ramp)),
    "stereo_8bit.wav": wave(chunk(b"fmt ", fmt(channels=2, bits=8)), chunk(b"data", ramp)),
    "header_only.wav": wave(),
}
os.makedirs(out, exist_ok=True)
for name, image in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(image)
# The shipped click is small enough to keep; the longer shipped sounds are
# added by scripts/fuzz.sh at run time.
shutil.copyfile(os.path.join(here, "..", "engine3", "res", "click.wav"), os.path.join(out, "click.wav"))
