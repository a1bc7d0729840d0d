"""A minimal uncompressed DNG writer: one IFD, one strip of 16-bit CFA samples.

Good enough for dcraw to take the file as a camera raw and hand the samples
back with -D. Avoid the sizes 3936x2624, 4864x3136 and 4096x3014: dcraw
crops those by camera rules of its own.
"""

import struct

# TIFF field types
BYTE, ASCII, SHORT, LONG, RATIONAL, SRATIONAL = 1, 2, 3, 4, 5, 10
_FORMS = {BYTE: "B", ASCII: "B", SHORT: "H", LONG: "I", RATIONAL: "I", SRATIONAL: "i"}

# CFAPattern colour codes: red 0, green 1, blue 2
RGGB = (0, 1, 1, 2)

MAKE = "Mosaicshrink"
MODEL = "Test Sensor"


def _entry_values(kind, values):
    if kind == ASCII:
        return list(values.encode("ascii") + b"\0")
    if kind in (RATIONAL, SRATIONAL):
        return [part for pair in values for part in pair]
    return list(values)


def dng(width, height, samples, order="<"):
    """The bytes of a DNG holding `samples` (row-major, 0..65535) under an RGGB CFA.

    `order` is "<" for a little-endian ("II") file, ">" for big-endian ("MM").
    """
    if len(samples) != width * height:
        raise ValueError("%d samples for %dx%d" % (len(samples), width, height))
    strip = struct.pack("%s%dH" % (order, len(samples)), *samples)

    identity = [(1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)]
    tags = [
        (254, LONG, [0]),  # NewSubFileType: the main image
        (256, LONG, [width]),
        (257, LONG, [height]),
        (258, SHORT, [16]),  # BitsPerSample
        (259, SHORT, [1]),  # Compression: none
        (262, SHORT, [32803]),  # PhotometricInterpretation: CFA
        (271, ASCII, MAKE),
        (272, ASCII, MODEL),
        (273, LONG, [0]),  # StripOffsets, patched once the layout is known
        (274, SHORT, [1]),  # Orientation: top left
        (277, SHORT, [1]),  # SamplesPerPixel
        (278, LONG, [height]),  # RowsPerStrip: one strip
        (279, LONG, [len(strip)]),  # StripByteCounts
        (284, SHORT, [1]),  # PlanarConfiguration: chunky
        (33421, SHORT, [2, 2]),  # CFARepeatPatternDim
        (33422, BYTE, list(RGGB)),  # CFAPattern
        (50706, BYTE, [1, 4, 0, 0]),  # DNGVersion
        (50707, BYTE, [1, 1, 0, 0]),  # DNGBackwardVersion
        (50708, ASCII, MAKE + " " + MODEL),  # UniqueCameraModel
        (50714, LONG, [0]),  # BlackLevel
        (50717, LONG, [65535]),  # WhiteLevel
        (50721, SRATIONAL, identity),  # ColorMatrix1
        (50728, RATIONAL, [(1, 1)] * 3),  # AsShotNeutral
        (50778, SHORT, [21]),  # CalibrationIlluminant1: D65
    ]

    # Header, then the IFD, then the values too long for an entry, then the strip.
    entries = [(tag, kind, _entry_values(kind, values)) for tag, kind, values in tags]
    extra_at = 8 + 2 + 12 * len(entries) + 4
    extra = b""
    fields = []
    for tag, kind, values in entries:
        count = len(values) // 2 if kind in (RATIONAL, SRATIONAL) else len(values)
        data = struct.pack(order + _FORMS[kind] * len(values), *values)
        if len(data) <= 4:
            fields.append([tag, kind, count, data.ljust(4, b"\0")])
        else:
            if len(extra) % 2:
                extra += b"\0"
            fields.append([tag, kind, count, struct.pack(order + "I", extra_at + len(extra))])
            extra += data
    if len(extra) % 2:
        extra += b"\0"
    strip_at = extra_at + len(extra)
    for field in fields:
        if field[0] == 273:
            field[3] = struct.pack(order + "I", strip_at)

    head = (b"II" if order == "<" else b"MM") + struct.pack(order + "HI", 42, 8)
    ifd = struct.pack(order + "H", len(fields))
    for tag, kind, count, value in fields:
        ifd += struct.pack(order + "HHI", tag, kind, count) + value
    ifd += struct.pack(order + "I", 0)
    return head + ifd + extra + strip


def sample(width=64, height=48):
    """A smooth gradient in which red, green and blue photosites differ, as a small sample raw file."""
    levels = {(0, 0): 3, (0, 1): 2, (1, 0): 2, (1, 1): 1}  # RGGB: red brightest, blue darkest
    return dng(width, height, [min(0xFFFF, (x + y) * 200 * levels[(y % 2, x % 2)])
                               for y in range(height) for x in range(width)])


if __name__ == "__main__":
    import sys

    with open(sys.argv[1], "wb") as out:
        out.write(sample())
