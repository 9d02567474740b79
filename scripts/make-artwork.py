#!/usr/bin/python3
"""Draws the program's artwork and writes every file made from it into resources/.

Outputs:
  image_button.png, image_button@2x.png   70 x 69 and 140 x 138 RGBA, transparent background
  audio_button.png, audio_button@2x.png   64 x 64 and 128 x 128 RGBA, transparent background
  logo.png                                128 x 128 RGBA logo for the about box (its 2x
                                          version is convertitore-quarbo.png)
  convertitore-quarbo.png                 256 x 256 RGBA logo (the .desktop icon)
  convertitore-quarbo.ico                 the program file's icon: the logo drawn at 16, 24, 32
                                          and 48 pixels (uncompressed, as every reader of icons
                                          takes them) and the 256 x 256 PNG above, PNG-compressed

Each picture is drawn at eight times its final size and box-filtered down, so
edges and curves come out anti-aliased; the pictures of a window are drawn
again at twice their size for screens scaled to 200 %, rather than doubled,
and keep their alpha, so that they sit on a light or a dark theme alike. Run
it with Debian's interpreter (python3-pil):

    /usr/bin/python3 scripts/make-artwork.py
"""

import io
import math
import struct
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter

RESOURCES = Path(__file__).resolve().parent.parent / "resources"
SUPERSAMPLE = 8

# Title bars, task bars, lists of installed programs and Explorer's views ask
# the program file's icon for these sizes; without them Windows shrinks the
# 256-pixel image, and at 16 pixels the result is a smudge.
ICON_SIDES = (16, 24, 32, 48)


# ---------------------------------------------------------------- drawing kit

class Canvas:
    """An RGBA drawing surface measured in final pixels (at factor 1), stored supersampled."""

    def __init__(self, width, height, factor=1):
        self.scale = SUPERSAMPLE * factor
        self.size = (round(width * self.scale), round(height * self.scale))
        self.image = Image.new("RGBA", self.size, (0, 0, 0, 0))

    def px(self, value):
        return value * self.scale

    def pts(self, points):
        return [(x * self.scale, y * self.scale) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.scale, y0 * self.scale, x1 * self.scale, y1 * self.scale]

    def mask(self):
        return Image.new("L", self.size, 0)

    def paint(self, fill, mask, opacity=1.0):
        """Lays the fill image over the canvas wherever the mask is set."""
        layer = fill.copy()
        if opacity < 1.0:
            mask = mask.point(lambda v: round(v * opacity))
        alpha = ImageChops.multiply(layer.getchannel("A"), mask)
        layer.putalpha(alpha)
        self.image.alpha_composite(layer)

    def downsampled(self):
        """The picture at its size times the factor it was drawn for."""
        premultiplied = self.image.convert("RGBa")
        return premultiplied.reduce(SUPERSAMPLE).convert("RGBA")


def solid(size, colour):
    return Image.new("RGBA", size, tuple(colour) + (255,) * (4 - len(colour)))


def linear(size, start, end, c0, c1):
    """Gradient from colour c0 at point start to c1 at point end (canvas pixels)."""
    (x0, y0), (x1, y1) = start, end
    dx, dy = x1 - x0, y1 - y0
    length_sq = float(dx * dx + dy * dy)
    # A one-pixel-wide column holds the ramp with long flat runs either side;
    # an affine lookup into it gives every pixel its position along the line.
    flat = 256 * 32
    column = Image.new("L", (1, 2 * flat + 256))
    column.putdata([0] * flat + list(range(256)) + [255] * flat)
    k = 255.0 / length_sq
    t = column.transform(size, Image.AFFINE,
                         (0, 0, 0.5, k * dx, k * dy, flat + 0.5 - k * (x0 * dx + y0 * dy)),
                         resample=Image.BILINEAR)
    return Image.composite(solid(size, c1), solid(size, c0), t)


def radial(size, centre, radius, c_inner, c_outer):
    """Round gradient from c_inner at centre to c_outer at radius and beyond."""
    base = Image.radial_gradient("L")  # 256 x 256, 0 at centre, 255 at 128 px
    side = max(1, round(radius * 2 * 256 / 255))
    ramp = base.resize((side, side), Image.BILINEAR)
    t = Image.new("L", size, 255)
    t.paste(ramp, (round(centre[0] - side / 2), round(centre[1] - side / 2)))
    return Image.composite(solid(size, c_outer), solid(size, c_inner), t)


def shape(canvas, draw_fn):
    mask = canvas.mask()
    draw_fn(ImageDraw.Draw(mask))
    return mask


def intersect(a, b):
    return ImageChops.multiply(a, b)


def subtract(a, b):
    return ImageChops.subtract(a, b)


# --------------------------------------------------------- image-task button

def draw_image_button(factor):
    """A framed landscape: sky, sun, snowy mountains and a green hill."""
    c = Canvas(70, 69, factor)
    size = c.size

    outer = (2, 6.5, 68, 62.5)
    inner = (7.5, 12, 62.5, 57)

    frame = shape(c, lambda d: d.rounded_rectangle(c.box(*outer), radius=c.px(4), fill=255))
    picture = shape(c, lambda d: d.rounded_rectangle(c.box(*inner), radius=c.px(1.2), fill=255))

    # Wooden frame with a lit top-left edge and a darker bottom-right edge.
    c.paint(linear(size, (c.px(2), c.px(6)), (c.px(68), c.px(63)),
                   (226, 164, 76), (128, 74, 28)), frame)
    bevel_in = shape(c, lambda d: d.rounded_rectangle(
        c.box(outer[0] + 1.2, outer[1] + 1.2, outer[2] - 1.2, outer[3] - 1.2),
        radius=c.px(3), outline=255, width=round(c.px(0.9))))
    c.paint(linear(size, (0, 0), (size[0], size[1]),
                   (255, 226, 160), (170, 110, 50)), bevel_in, 0.7)
    rim = shape(c, lambda d: d.rounded_rectangle(c.box(*outer), radius=c.px(4),
                                                outline=255, width=round(c.px(0.9))))
    c.paint(solid(size, (92, 52, 20)), rim)

    # Sky.
    c.paint(linear(size, (0, c.px(inner[1])), (0, c.px(44)),
                   (52, 118, 214), (182, 222, 252)), picture)

    # Sun with a soft glow.
    sun_centre = (c.px(48), c.px(23))
    glow = shape(c, lambda d: d.ellipse([sun_centre[0] - c.px(11), sun_centre[1] - c.px(11),
                                         sun_centre[0] + c.px(11), sun_centre[1] + c.px(11)],
                                        fill=255))
    glow_fill = radial(size, sun_centre, c.px(11), (255, 244, 190), (182, 222, 252))
    glow_alpha = radial(size, sun_centre, c.px(11), (150,) * 3, (0,) * 3).convert("L")
    c.paint(glow_fill, intersect(intersect(glow, glow_alpha), picture))
    sun = shape(c, lambda d: d.ellipse([sun_centre[0] - c.px(6), sun_centre[1] - c.px(6),
                                        sun_centre[0] + c.px(6), sun_centre[1] + c.px(6)],
                                       fill=255))
    c.paint(radial(size, (sun_centre[0] - c.px(1.5), sun_centre[1] - c.px(1.5)), c.px(8),
                   (255, 250, 200), (255, 168, 28)), intersect(sun, picture))

    # Far range, pale and hazy.
    far = shape(c, lambda d: d.polygon(c.pts([
        (7, 42), (14, 33), (19, 36.5), (27, 27), (33, 33), (38, 30), (47, 39),
        (63, 34), (63, 50), (7, 50)]), fill=255))
    c.paint(linear(size, (0, c.px(27)), (0, c.px(46)),
                   (140, 160, 200), (188, 204, 228)), intersect(far, picture))

    # Main mountain with its snow cap.
    peak = [(6, 50), (20, 36), (24, 38.5), (34, 22.5), (43, 34), (47, 31.5), (64, 48), (64, 52), (6, 52)]
    mountain = shape(c, lambda d: d.polygon(c.pts(peak), fill=255))
    c.paint(linear(size, (c.px(26), c.px(22)), (c.px(40), c.px(50)),
                   (110, 118, 150), (58, 66, 100)), intersect(mountain, picture))
    lit_face = shape(c, lambda d: d.polygon(c.pts([(34, 22.5), (20, 50), (6, 50), (20, 36), (24, 38.5)]), fill=255))
    c.paint(solid(size, (160, 166, 196)), intersect(intersect(lit_face, mountain), picture), 0.45)
    snow = shape(c, lambda d: d.polygon(c.pts([
        (34, 22.5), (38.6, 28.5), (37, 29.5), (35.5, 28), (33.5, 31), (31.5, 28.8),
        (29.5, 30.5), (28.6, 29.5)]), fill=255))
    c.paint(linear(size, (c.px(30), c.px(22)), (c.px(38), c.px(31)),
                   (255, 255, 255), (206, 218, 240)), snow)

    # Green hill in front, and a meadow strip along the bottom.
    hill = shape(c, lambda d: d.ellipse(c.box(-8, 42, 44, 74), fill=255))
    hill2 = shape(c, lambda d: d.ellipse(c.box(26, 44.5, 86, 76), fill=255))
    c.paint(linear(size, (0, c.px(44)), (0, c.px(57)),
                   (120, 196, 76), (52, 128, 44)), intersect(hill2, picture))
    c.paint(linear(size, (c.px(10), c.px(42)), (c.px(18), c.px(58)),
                   (158, 220, 96), (64, 150, 50)), intersect(hill, picture))

    # Thin shadow where the picture meets the frame.
    edge = shape(c, lambda d: d.rounded_rectangle(c.box(*inner), radius=c.px(1.2),
                                                 outline=255, width=round(c.px(0.7))))
    c.paint(solid(size, (70, 40, 16)), edge, 0.8)
    return c.downsampled()


# ---------------------------------------------------------- audio-task button

def draw_audio_button(factor):
    """Two beamed quavers with sound waves spreading to the right."""
    c = Canvas(64, 64, factor)
    size = c.size

    def note_head(cx, cy):
        head = Image.new("L", (round(c.px(17)), round(c.px(17))), 0)
        ImageDraw.Draw(head).ellipse([c.px(8.5 - 7.2), c.px(8.5 - 5.1),
                                      c.px(8.5 + 7.2), c.px(8.5 + 5.1)], fill=255)
        head = head.rotate(24, resample=Image.BICUBIC)
        mask = c.mask()
        mask.paste(head, (round(c.px(cx - 8.5)), round(c.px(cy - 8.5))))
        return mask

    heads = [(12.5, 51), (36.5, 45)]
    stem_x = [heads[0][0] + 5.2, heads[1][0] + 5.2]
    beam_top = [(stem_x[0] - 1.6, 13), (stem_x[1] + 1.6, 5)]
    beam_depth = 6.5

    notes = c.mask()
    for cx, cy in heads:
        notes = ImageChops.lighter(notes, note_head(cx, cy))
    d = ImageDraw.Draw(notes)
    for (cx, cy), sx in zip(heads, stem_x):
        d.rectangle(c.box(sx - 1.6, 10, sx + 1.6, cy - 1), fill=255)
    (bx0, by0), (bx1, by1) = beam_top
    d.polygon(c.pts([(bx0, by0), (bx1, by1), (bx1, by1 + beam_depth), (bx0, by0 + beam_depth)]), fill=255)

    c.paint(linear(size, (c.px(30), c.px(4)), (c.px(24), c.px(58)),
                    (124, 70, 214), (34, 30, 112)), notes)

    # Glossy highlights on the heads and along the beam.
    shine = c.mask()
    sd = ImageDraw.Draw(shine)
    for cx, cy in heads:
        sd.ellipse(c.box(cx - 4.6, cy - 3.6, cx - 0.4, cy - 1.2), fill=255)
    sd.polygon(c.pts([(bx0 + 1, by0 + 1.1), (bx1 - 1, by1 + 1.1), (bx1 - 1, by1 + 2.3), (bx0 + 1, by0 + 2.3)]), fill=255)
    c.paint(solid(size, (226, 210, 255)), intersect(shine.filter(ImageFilter.GaussianBlur(c.px(0.5))), notes), 0.6)

    # Sound waves, warm colours, each a thick round-ended arc.
    centre = (44, 30)
    waves = c.mask()
    wd = ImageDraw.Draw(waves)
    for radius, width in ((8.5, 3.2), (15, 3.4)):
        start, end = -50, 50
        wd.arc(c.box(centre[0] - radius, centre[1] - radius, centre[0] + radius, centre[1] + radius),
               start, end, fill=255, width=round(c.px(width)))
        for angle in (start, end):
            ex = centre[0] + (radius - width / 2) * math.cos(math.radians(angle))
            ey = centre[1] + (radius - width / 2) * math.sin(math.radians(angle))
            wd.ellipse(c.box(ex - width / 2, ey - width / 2, ex + width / 2, ey + width / 2), fill=255)
    c.paint(linear(size, (c.px(48), c.px(14)), (c.px(56), c.px(46)),
                   (255, 190, 60), (232, 74, 46)), waves)
    return c.downsampled()


# ------------------------------------------------------------------- the logo

def draw_logo(width):
    """Rounded square, a white Q, and two opposite arrows inside it for "convert"."""
    c = Canvas(width, width)
    size = c.size
    u = width / 128.0  # all measures below are on a 128-pixel grid

    def g(value):
        return c.px(value * u)

    def gb(x0, y0, x1, y1):
        return [g(x0), g(y0), g(x1), g(y1)]

    tile = shape(c, lambda d: d.rounded_rectangle(gb(4, 4, 124, 124), radius=g(28), fill=255))
    c.paint(linear(size, (g(10), g(6)), (g(118), g(122)), (56, 78, 206), (18, 170, 168)), tile)

    # A soft light on the upper half gives the tile some depth.
    gloss = shape(c, lambda d: d.ellipse(gb(-30, -70, 158, 62), fill=255))
    gloss_alpha = linear(size, (0, g(4)), (0, g(64)), (70,) * 3, (0,) * 3).convert("L")
    c.paint(solid(size, (255, 255, 255)), intersect(intersect(gloss, tile), gloss_alpha))

    # The Q: a thick ring crossed at the lower right by a tapering tail. A
    # thin cut in the ring around the tail keeps it reading as a letter's
    # stroke rather than the handle of a magnifying glass.
    cx, cy = 62, 60
    r_out, r_in = 40, 29
    ring = shape(c, lambda d: d.ellipse(gb(cx - r_out, cy - r_out, cx + r_out, cy + r_out), fill=255))
    ring = subtract(ring, shape(c, lambda d: d.ellipse(gb(cx - r_in, cy - r_in, cx + r_in, cy + r_in), fill=255)))

    def tail_shape(grow):
        start_angle, direction, length = math.radians(58), math.radians(28), 27
        ax = cx + 24 * math.cos(start_angle)
        ay = cy + 24 * math.sin(start_angle)
        ux, uy = math.cos(direction), math.sin(direction)
        nx, ny = -uy, ux
        ax, ay = ax - ux * grow, ay - uy * grow
        bx, by = ax + ux * (length + grow), ay + uy * (length + grow)
        half_in, half_out = 4 + grow, 6.5 + grow
        m = c.mask()
        d = ImageDraw.Draw(m)
        d.polygon([(g(ax + nx * half_in), g(ay + ny * half_in)), (g(bx + nx * half_out), g(by + ny * half_out)),
                   (g(bx - nx * half_out), g(by - ny * half_out)), (g(ax - nx * half_in), g(ay - ny * half_in))],
                  fill=255)
        return m

    tail = tail_shape(0)
    letter = ImageChops.lighter(subtract(ring, tail_shape(2.2)), tail)

    shadow = letter.filter(ImageFilter.GaussianBlur(g(2.5)))
    shifted = Image.new("L", size, 0)
    shifted.paste(shadow, (round(g(1.5)), round(g(2.5))))
    c.paint(solid(size, (8, 30, 70)), intersect(shifted, tile), 0.45)
    c.paint(linear(size, (0, g(20)), (0, g(108)), (255, 255, 255), (208, 228, 246)), letter)

    # Two arrows inside the ring: the upper one points right, the lower left.
    def arrow(y, pointing_right, tip_x, tail_x):
        m = c.mask()
        d = ImageDraw.Draw(m)
        shaft, head_len, head_half = 3.6, 11, 8
        sign = 1 if pointing_right else -1
        base_x = tip_x - sign * head_len
        x_lo, x_hi = sorted((tail_x, base_x))
        d.rectangle(gb(x_lo, y - shaft, x_hi, y + shaft), fill=255)
        d.ellipse(gb(tail_x - shaft, y - shaft, tail_x + shaft, y + shaft), fill=255)
        d.polygon([(g(tip_x), g(y)), (g(base_x), g(y - head_half)), (g(base_x), g(y + head_half))], fill=255)
        return m

    upper = arrow(cy - 8.5, True, cx + 19, cx - 15)
    lower = arrow(cy + 8.5, False, cx - 19, cx + 11)
    c.paint(linear(size, (0, g(cy - 14)), (0, g(cy - 3)), (255, 204, 84), (246, 136, 38)), upper)
    c.paint(linear(size, (0, g(cy + 3)), (0, g(cy + 14)), (190, 250, 246), (120, 220, 230)), lower)
    return c.downsampled()


# ------------------------------------------------------------------ the icons

def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, format="PNG", optimize=True)
    return buffer.getvalue()


def dib_bytes(image):
    """An icon image as Windows stores small ones: a 32-bit BGRA bitmap, rows
    from the bottom up, then a 1-bit mask, which readers ignore when the
    bitmap has alpha but which must be there."""
    width, height = image.size
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in reversed(range(height)):
        for x in range(width):
            r, g, b, a = image.getpixel((x, y))
            pixels += bytes((b, g, r, a))
    mask_row = ((width + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_row * height)


def write_ico(path, images):
    """An icon of several images, each given as (side, bytes); a side of 256 is
    written as 0 in the directory, as the format requires."""
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, image count
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for side, image in images:
        stored_side = side % 256
        entries += struct.pack("<BBBBHHII", stored_side, stored_side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    path.write_bytes(header + entries + data)


def main():
    RESOURCES.mkdir(exist_ok=True)
    pictures = [
        ("image_button.png", draw_image_button(1), (70, 69)),
        ("image_button@2x.png", draw_image_button(2), (140, 138)),
        ("audio_button.png", draw_audio_button(1), (64, 64)),
        ("audio_button@2x.png", draw_audio_button(2), (128, 128)),
        ("logo.png", draw_logo(128), (128, 128)),
    ]
    for file_name, image, size in pictures:
        if image.size != size or image.getpixel((0, 0))[3] != 0:
            sys.exit(f"{file_name}: {image.size}, corner {image.getpixel((0, 0))}: not {size} on transparency")
        (RESOURCES / file_name).write_bytes(png_bytes(image))
        print(f"{file_name}: {size[0]} x {size[1]} RGBA")

    icon = draw_logo(256)
    png = png_bytes(icon)
    (RESOURCES / "convertitore-quarbo.png").write_bytes(png)
    small = [(side, dib_bytes(draw_logo(side))) for side in ICON_SIDES]
    write_ico(RESOURCES / "convertitore-quarbo.ico", small + [(256, png)])
    print(f"convertitore-quarbo.png: {icon.size[0]} x {icon.size[1]} RGBA, {len(png)} bytes of PNG; "
          f".ico: {', '.join(str(side) for side in ICON_SIDES)} and 256 pixels")


if __name__ == "__main__":
    main()
