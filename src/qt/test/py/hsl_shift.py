#!/usr/bin/python3
# Independent model of the network icon tint. Reads lines "argb" (hex, one
# pixel each) with the hue shift and saturation cut as arguments; writes the
# tinted "argb" per line. HSL from Python's colorsys (floating point), scaled
# to Qt's integer ranges (hue 0..359, saturation and lightness 0..255).
import colorsys
import sys

shift, cut = int(sys.argv[1]), int(sys.argv[2])
for line in sys.stdin.read().split():
    v = int(line, 16)
    a, r, g, b = v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255
    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    s255 = round(s * 255)
    if s255 > cut:
        s255 -= cut
    h = (h * 360 + shift) % 360
    r2, g2, b2 = colorsys.hls_to_rgb(h / 360, l, s255 / 255)
    print("%02x%02x%02x%02x" % (a, round(r2 * 255), round(g2 * 255), round(b2 * 255)))
