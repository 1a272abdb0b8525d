"""Writes the bitmap files the reader is tested on into the folder given, each with the pixels a
peer reads from it (top-down RGB rows in NAME.rgb). Pillow writes the files with 40-byte headers;
ImageMagick the version 4 and 5 headers, bit fields included."""
import os
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
W, H = 13, 7  # an odd width, so rows are padded

src = Image.new("RGB", (W, H))
src.putdata([((x * 19) % 256, (y * 37) % 256, (x * y * 11 + 5) % 256) for y in range(H) for x in range(W)])
src.save(os.path.join(out, "src.png"))
rgba = src.copy()
rgba.putalpha(255)
rgba.save(os.path.join(out, "src_rgba.png"))


def expect(name, image):
    with open(os.path.join(out, name + ".rgb"), "wb") as f:
        f.write(image.convert("RGB").tobytes())


src.save(os.path.join(out, "pil24.bmp"))
expect("pil24", src)
rgba.save(os.path.join(out, "pil32.bmp"))
expect("pil32", rgba)
pal = src.quantize(colors=40)
pal.save(os.path.join(out, "pil8.bmp"))
expect("pil8", pal)
mono = src.convert("L").point(lambda v: 255 if v > 100 else 0).convert("1")
mono.save(os.path.join(out, "pil1.bmp"))
expect("pil1", mono)

convert = "/usr/bin/convert"
if os.path.exists(convert):
    def im(args, name, kind="BMP"):
        subprocess.run([convert] + args + [kind + ":" + os.path.join(out, name + ".bmp")], check=True)
        expect(name, Image.open(os.path.join(out, name + ".bmp")))

    im([os.path.join(out, "src.png")], "im3", "BMP3")
    im([os.path.join(out, "src.png")], "im5")
    im([os.path.join(out, "src_rgba.png")], "im5a")

    def version4(v5, name):
        # ImageMagick 6 writes version 5 headers only; the version 4 header is its first 108 bytes
        # (the colour-space fields end there), with the pixel offset moved up accordingly.
        b = bytearray(open(os.path.join(out, v5 + ".bmp"), "rb").read())
        off = int.from_bytes(b[10:14], "little")
        b = b[:14 + 108] + b[14 + 124:]
        b[10:14] = (off - 16).to_bytes(4, "little")
        b[2:6] = len(b).to_bytes(4, "little")
        b[14:18] = (108).to_bytes(4, "little")
        open(os.path.join(out, name + ".bmp"), "wb").write(b)
        expect(name, Image.open(os.path.join(out, name + ".bmp")))

    version4("im5", "im4")
    version4("im5a", "im4a")
    im([os.path.join(out, "src.png"), "-define", "bmp:subtype=RGB565"], "im565")
