#!/usr/bin/python3
"""Joins the pictures of one heif-enc file into a grid picture, as phones
store their photos: every picture becomes a hidden tile, and a new primary
"grid" item lays them out in rows, cropped to the given size. heif-enc
(libheif 1.15) writes no grids itself.

    make-heic-grid.py tiles.heic columns rows width height grid.heic

The tiles are taken in the order heif-enc stored them, row by row.
"""
import struct
import sys


def boxes(data):
    """(type, body) of each box in data, in order."""
    position = 0
    while position < len(data):
        size, kind = struct.unpack(">I4s", data[position:position + 8])
        yield kind.decode(), data[position + 8:position + size]
        position += size


def box(kind, body):
    return struct.pack(">I4s", 8 + len(body), kind.encode()) + body


def full_box(kind, version, flags, body):
    return box(kind, struct.pack(">I", version << 24 | flags) + body)


def read_iloc(body):
    """{item: (offset, length)} of heif-enc's iloc (one extent an item)."""
    version = body[0]
    sizes = struct.unpack(">H", body[4:6])[0]
    offset_size, length_size, base_size = sizes >> 12, sizes >> 8 & 15, sizes >> 4 & 15
    assert version == 0 and (offset_size, length_size, base_size) == (4, 4, 4), "unexpected iloc layout"
    count = struct.unpack(">H", body[6:8])[0]
    items, position = {}, 8
    for _ in range(count):
        item, _, base, extents = struct.unpack(">HHIH", body[position:position + 10])
        assert extents == 1, "one extent per item expected"
        offset, length = struct.unpack(">II", body[position + 10:position + 18])
        items[item] = (base + offset, length)
        position += 18
    return items


def write_iloc(items):
    body = struct.pack(">HH", 0x4440, len(items))
    for item, (offset, length) in sorted(items.items()):
        body += struct.pack(">HHIHII", item, 0, offset, 1, 0, length)
    return full_box("iloc", 0, 0, body)


def read_ipma(body):
    """{item: [property index]}, whichever width the indices are stored in."""
    version, flags = body[0], struct.unpack(">I", body[:4])[0] & 0xFFFFFF
    count, position, items = struct.unpack(">I", body[4:8])[0], 8, {}
    for _ in range(count):
        if version < 1:
            item = struct.unpack(">H", body[position:position + 2])[0]
            position += 2
        else:
            item = struct.unpack(">I", body[position:position + 4])[0]
            position += 4
        indices = []
        for _ in range(body[position]):
            if flags & 1:
                indices.append(struct.unpack(">H", body[position + 1:position + 3])[0] & 0x7FFF)
                position += 2
            else:
                indices.append(body[position + 1] & 0x7F)
                position += 1
        position += 1
        items[item] = indices
    return items


def write_ipma(items):
    body = struct.pack(">I", len(items))
    for item, indices in sorted(items.items()):
        body += struct.pack(">HB", item, len(indices)) + b"".join(struct.pack(">H", i) for i in indices)
    return full_box("ipma", 0, 1, body)


def main(source, columns, rows, width, height, target):
    data = open(source, "rb").read()
    top = dict(boxes(data))
    meta = top["meta"][4:]
    children = list(boxes(meta))
    locations = read_iloc(dict(children)["iloc"])
    tiles = sorted(locations)
    assert len(tiles) == columns * rows, f"{len(tiles)} pictures for {columns} x {rows} tiles"
    grid = tiles[-1] + 1

    mdat_start = 8 + len(top["ftyp"]) + 8 + len(top["meta"])
    mdat = top["mdat"]
    layout = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)

    def rebuilt_meta(shift):
        parts = []
        for kind, body in children:
            if kind == "pitm":
                parts.append(full_box("pitm", 0, 0, struct.pack(">H", grid)))
            elif kind == "iloc":
                moved = {item: (offset + shift, length) for item, (offset, length) in locations.items()}
                moved[grid] = (mdat_start + shift + 8 + len(mdat), len(layout))
                parts.append(write_iloc(moved))
            elif kind == "iinf":
                entries = [full_box("infe", 2, 1, struct.pack(">HH4s", tile, 0, b"hvc1") + b"\0") for tile in tiles]
                entries.append(full_box("infe", 2, 0, struct.pack(">HH4s", grid, 0, b"grid") + b"\0"))
                parts.append(full_box("iinf", 0, 0, struct.pack(">H", len(entries)) + b"".join(entries)))
                references = struct.pack(">HH", grid, len(tiles)) + b"".join(struct.pack(">H", t) for t in tiles)
                parts.append(full_box("iref", 0, 0, box("dimg", references)))
            elif kind == "iprp":
                properties = dict(boxes(body))
                ipco = properties["ipco"]
                extent = full_box("ispe", 0, 0, struct.pack(">II", width, height))
                index = len(list(boxes(ipco))) + 1
                associations = read_ipma(properties["ipma"])
                associations[grid] = [index]
                parts.append(box("iprp", box("ipco", ipco + extent) + write_ipma(associations)))
            else:
                parts.append(box(kind, body))
        return full_box("meta", 0, 0, b"".join(parts))

    shift = len(rebuilt_meta(0)) - len(top["meta"]) - 8
    meta_box = rebuilt_meta(shift)
    with open(target, "wb") as out:
        out.write(box("ftyp", top["ftyp"]) + meta_box + box("mdat", mdat + layout))


if __name__ == "__main__":
    source, columns, rows, width, height, target = sys.argv[1:]
    main(source, int(columns), int(rows), int(width), int(height), target)
