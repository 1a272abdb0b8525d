#!/usr/bin/env python3
"""Writes the imaging kit's peer fixtures into a folder: one small picture saved by Pillow in every
format it writes, by ImageMagick as MNG and by opj_compress as JP2 and J2K, each with the pixels a
peer reads back from it (Pillow; for MNG, JP2 and J2K the lossless source) as NAME.expect: width and
height as two little-endian 32-bit words, a channel count byte (3 or 4), then the rows top-down,
red, green, blue (and alpha). Scaled decodes of large.jpg are large.jpg.sN.expect."""
import os
import struct
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def pattern(w, h, alpha=False):
    img = Image.new("RGBA" if alpha else "RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            c = ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7 + 19) % 256)
            px[x, y] = c + (((x + y) * 29) % 256,) if alpha else c
    return img


def expect(name, img):
    img = img.convert("RGBA" if img.mode in ("RGBA", "LA", "PA") else "RGB")
    with open(os.path.join(out, name + ".expect"), "wb") as f:
        f.write(struct.pack("<IIB", img.width, img.height, len(img.getbands())))
        f.write(img.tobytes())


def save(name, img, **kw):
    path = os.path.join(out, name)
    img.save(path, **kw)
    expect(name, Image.open(path))
    return path


rgb = pattern(7, 5)
rgba = pattern(7, 5, alpha=True)
save("rgb24.bmp", rgb)
save("rgb.png", rgb)
save("rgba.png", rgba)
save("grey.png", rgb.convert("L"))
save("palette.png", rgb.convert("P", palette=Image.ADAPTIVE, colors=16))
save("rgb.tif", rgb)
save("rgb_lzw.tif", rgb, compression="tiff_lzw")
save("rgba.tif", rgba)
save("palette.gif", rgb.convert("P", palette=Image.ADAPTIVE, colors=32))
save("rgb.pcx", rgb)
save("grey.pcx", rgb.convert("L"))
save("rgb.ppm", rgb)
save("grey.pgm", rgb.convert("L"))
save("plain24.tga", rgb)
save("rle24.tga", rgb, compression="tga_rle")
save("plain32.tga", rgba)
save("rle32.tga", rgba, compression="tga_rle")
big = pattern(40, 24).resize((40, 24))
save("photo.jpg", big, quality=95)

# A larger photograph-like JPEG of odd size (smooth colours with fine detail), and the pictures
# Pillow's draft mode (libjpeg's scaled decode) reads from it at 1/2, 1/4 and 1/8: NAME.sS.expect.
small = pattern(29, 19).resize((203, 131), Image.BICUBIC)
large = save("large.jpg", small, quality=90)
for s in (2, 4, 8):
    im = Image.open(large)
    im.draft("RGB", (im.width // s, im.height // s))
    assert im.size == (-(-203 // s), -(-131 // s)), im.size
    expect("large.jpg.s%d" % s, im)

png = os.path.join(out, "rgb.png")
subprocess.run(["convert", png, os.path.join(out, "rgb.mng")], check=True)
expect("rgb.mng", Image.open(png))
# ImageMagick's RGBA TIFFs: 16 bits a sample, alpha unassociated, uncompressed and LZW; the reader
# takes them through libtiff's RGBA interface, which premultiplies, so alpha stays at 128 and above,
# where undoing that is exact to one step.
half = pattern(7, 5, alpha=True)
half.putalpha(Image.eval(half.getchannel("A"), lambda a: 128 + a // 2))
half_png = os.path.join(out, "rgba_half.png")
half.save(half_png)
for name, compression in (("rgba16.tif", "none"), ("rgba16_lzw.tif", "lzw")):
    subprocess.run(["convert", half_png, "-depth", "16", "-compress", compression, os.path.join(out, name)], check=True)
    expect(name, Image.open(half_png))
for ext in ("jp2", "j2k"):
    subprocess.run(["opj_compress", "-n", "2", "-i", png, "-o", os.path.join(out, "rgb." + ext)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    expect("rgb." + ext, Image.open(png))
