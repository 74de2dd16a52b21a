"""The viewer's icon as drawing: the shapes on a 32 x 32 grid, from which the
icon file's 32 and 16 pixel images (make_art.py), the desktop's icon sizes
and its scalable picture (linux/draw_icons.py) are all drawn."""

NAVY = (23, 64, 139)
NAVY_LIGHT = (58, 110, 196)
WHITE = (255, 255, 255)
GREEN = (60, 196, 60)
ORANGE = (255, 140, 26)

GRID = 32.0
RADIUS = GRID * 0.22  # the corners of the tile
RIM = 1.5  # the light rim inside the tile's edge
UP_ARROW = (6.0, 15.0, 6.0, 22.0)  # left, right, top, bottom
DOWN_ARROW = (17.0, 26.0, 7.0, 22.0)
BAR = (6.0, 26.0, 24.5, 26.5)
HEAD = 0.45  # an arrow's head, as a part of its height
STEM = 0.18  # half an arrow's stem, as a part of its width


def inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arrow(x, y, box, up):
    """An arrow in the box: a triangle head over a stem."""
    left, right, top, bottom = box
    if not (left <= x <= right and top <= y <= bottom):
        return False
    width = right - left
    head = (bottom - top) * HEAD
    middle = (left + right) / 2
    depth = y - top if up else bottom - y
    if depth <= head:
        return abs(x - middle) <= width / 2 * depth / head
    return abs(x - middle) <= width * STEM


def colour_at(x, y):
    """The icon's colour at a point of the 32 x 32 grid, or None outside."""
    if not inside_rounded(x, y, GRID, RADIUS):
        return None
    if not inside_rounded(x - RIM, y - RIM, GRID - 2 * RIM, RADIUS - RIM):
        return NAVY_LIGHT
    if inside_arrow(x, y, UP_ARROW, True):
        return GREEN
    if inside_arrow(x, y, DOWN_ARROW, False):
        return ORANGE
    if BAR[0] <= x <= BAR[1] and BAR[2] <= y <= BAR[3]:
        return WHITE
    return NAVY


def icon_colour(x, y, size):
    """The icon's colour at a point given in 0..size, or None outside."""
    return colour_at(x * GRID / size, y * GRID / size)


def _hex(colour):
    return "#%02x%02x%02x" % colour


def _arrow_path(box, up):
    left, right, top, bottom = box
    width = right - left
    middle = (left + right) / 2
    head = (bottom - top) * HEAD
    stem = width * STEM
    if up:
        base = top + head
        points = [(middle, top), (right, base), (middle + stem, base), (middle + stem, bottom),
                  (middle - stem, bottom), (middle - stem, base), (left, base)]
    else:
        base = bottom - head
        points = [(middle, bottom), (left, base), (middle - stem, base), (middle - stem, top),
                  (middle + stem, top), (middle + stem, base), (right, base)]
    return "M" + " L".join("%g,%g" % point for point in points) + " Z"


def svg():
    """The same shapes as a scalable picture."""
    inner = GRID - 2 * RIM
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">' % (GRID, GRID, GRID, GRID),
        '  <rect width="%g" height="%g" rx="%g" fill="%s"/>' % (GRID, GRID, RADIUS, _hex(NAVY_LIGHT)),
        '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' % (RIM, RIM, inner, inner, RADIUS - RIM, _hex(NAVY)),
        '  <path d="%s" fill="%s"/>' % (_arrow_path(UP_ARROW, True), _hex(GREEN)),
        '  <path d="%s" fill="%s"/>' % (_arrow_path(DOWN_ARROW, False), _hex(ORANGE)),
        '  <rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' % (BAR[0], BAR[2], BAR[1] - BAR[0], BAR[3] - BAR[2], _hex(WHITE)),
        '</svg>',
        ''])
