"""Reads the picture of every sample box, written by write_box_fixture, with xml.etree and holds
it against what the box is. From the box's description alone (sizes, axis order, lines) it works
out the oblique projection, front z towards the viewer and depth drawn half as long at 30 degrees
up and to the right, and checks: the top, right and front faces in that order, one polygon per
hexahedron face on each, every corner where the projection puts its node, counter-clockwise as
seen from the lower left; one scale for the whole picture, a border round it, cells of 8 pixels
unless the canvas is at its largest; every coordinate finite; each element's number inside a face
of that element, each face's cells numbered all or none, every node shown numbered or none, each
node's number beside its node, none leaving the canvas, covering another or crossing a line of
the picture.

    /usr/bin/python3 check_box_picture.py --fixture WRITE_BOX_FIXTURE --work-dir DIR

Exits 1 naming every mismatch.
"""

import argparse
import json
import math
import pathlib
import subprocess
import sys
from xml.etree import ElementTree

from check_box_readers import Box
from check_helpers import Failure, expect, expect_equal

SVG = "{http://www.w3.org/2000/svg}"
SHOWN = ("top", "right", "front")
ACROSS = 0.5 * math.cos(math.radians(30))
UP = 0.5 * math.sin(math.radians(30))
RISE = math.tan(math.radians(30))
PIXEL = 0.02  # two decimals, on a scale found from the drawing itself
BORDER = 24.0
SMALLEST_CELL = 8.0
LARGEST_SIDE = 4096
DIGIT = 0.6
NODE_OFFSET = 3.0
# Which numbers each picture shows: of the elements "all" (every face cell's), "some" (every cell's
# of some faces, none of the others) or None; of the nodes "all" (every node shown) or None. A
# face's numbers are never drawn in part, nor the nodes'.
LABELS = {
    "1x1x1": ("all", "all"),
    "2x2x3": ("all", "all"),
    "graded-zyx": ("all", None),
    "explicit-yzx": ("some", None),
    "strip-xzy": ("all", None),
    "tower-zxy": ("all", "all"),
    "slab-yxz": ("all", "all"),
    "blocks-xyz": (None, None),
    "blocks-zyx": (None, None),
}


def project(point):
    x, y, z = point
    return x - ACROSS * z, y - UP * z


def number(text, what):
    value = float(text)
    expect(math.isfinite(value), f"{what}: {text} is not finite")
    return value


def corners_of(polygon):
    points = []
    for pair in polygon.get("points").split():
        x, y = pair.split(",")
        points.append((number(x, "polygon x"), number(y, "polygon y")))
    return points


def inside(polygon, point, slack=1e-9):
    """Whether point lies in the convex polygon (its sides count)."""
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(polygon, polygon[1:] + polygon[:1]))
    way = 1 if area > 0 else -1
    return all(way * ((b[0] - a[0]) * (point[1] - a[1]) - (b[1] - a[1]) * (point[0] - a[0]))
               >= -slack for a, b in zip(polygon, polygon[1:] + polygon[:1]))


def box_corners(box):
    left, top, right, bottom = box
    return [(left, top), (right, top), (right, bottom), (left, bottom)]


def text_box(text, font, middle):
    width = DIGIT * font * len(text.text)
    x, y = number(text.get("x"), "text x"), number(text.get("y"), "text y")
    left = x - width / 2 if middle else x
    return left, y - font, left + width, y


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_picture(path, box, name):
    root = ElementTree.parse(path).getroot()
    expect_equal(root.tag, SVG + "svg", "svg root")
    width, height = number(root.get("width"), "width"), number(root.get("height"), "height")
    expect_equal(root.get("viewBox"), f"0 0 {width:g} {height:g}", "svg viewBox")
    groups = [g.get("class") for g in root.iter(SVG + "g")]
    faces = [g for g in groups if g in SHOWN]
    expect_equal(faces, list(SHOWN), "the faces drawn, back to front")
    group = {g.get("class"): g for g in root.iter(SVG + "g")}
    polygons = {face: [corners_of(p) for p in group[face].iter(SVG + "polygon")]
                for face in SHOWN}
    for face in SHOWN:
        expect_equal(len(polygons[face]), len(box.face_elements[face]),
                     f"{face}: one polygon per hexahedron face")
    expect_equal(len(list(root.iter(SVG + "polygon"))), sum(map(len, polygons.values())),
                 "polygons in all")

    # One scale, x to the right and y upwards, found from the drawing's extremes.
    shown_nodes = sorted({n for face in SHOWN for quad in box.face_quads[face] for n in quad})
    projected = {n: project(box.points[n - 1]) for n in shown_nodes}
    us = [u for u, _ in projected.values()]
    vs = [v for _, v in projected.values()]
    drawn = [c for face in SHOWN for polygon in polygons[face] for c in polygon]
    border = min(x for x, _ in drawn)
    top_edge = min(y for _, y in drawn)
    expect(border >= BORDER and abs(top_edge - border) <= PIXEL,
           f"the picture starts at ({border}, {top_edge}), not a border's width from the corner")
    scale = (max(x for x, _ in drawn) - border) / (max(us) - min(us))
    expect(abs(width - 2 * border - (max(us) - min(us)) * scale) < 1 and
           abs(height - 2 * border - (max(vs) - min(vs)) * scale) < 1,
           f"canvas {width} x {height} does not keep the box's proportions")

    def pixel(node):
        u, v = projected[node]
        return border + (u - min(us)) * scale, border + (max(vs) - v) * scale

    smallest = math.inf
    cells_of = {}
    face_of = {}
    for face in SHOWN:
        for polygon, element, quad in zip(polygons[face], box.face_elements[face],
                                          box.face_quads[face]):
            what = f"{face} of element {element}"
            expect_equal(len(polygon), 4, f"{what}: corners")
            for node in quad:
                expect(any(math.dist(c, pixel(node)) <= PIXEL for c in polygon),
                       f"{what}: node {node} belongs at {pixel(node)}, not among {polygon}")
            # The lower left first (lowest on the canvas, then leftmost), then counter-clockwise
            # as seen: a positive area with y upwards.
            first = max(polygon, key=lambda c: (round(c[1], 2), -c[0]))
            expect_equal(polygon[0], first, f"{what}: the first corner")
            area = sum(a[0] * -b[1] - b[0] * -a[1]
                       for a, b in zip(polygon, polygon[1:] + polygon[:1])) / 2
            expect(area > 0, f"{what}: corners {polygon} not counter-clockwise as seen")
            smallest = min([smallest] + [math.dist(a, b)
                                         for a, b in zip(polygon, polygon[1:] + polygon[:1])])
            cells_of.setdefault(element, []).append(polygon)
            face_of[id(polygon)] = face
    expect(smallest >= SMALLEST_CELL - PIXEL or max(width, height) == LARGEST_SIDE,
           f"a cell side of {smallest} pixels in a canvas of {width} x {height}")

    element_labels, node_labels = LABELS[name]
    expect_equal("element-numbers" in group, element_labels is not None, "element numbers")
    expect_equal("node-numbers" in group, node_labels is not None, "node numbers")
    boxes = []
    if element_labels:
        texts = list(group["element-numbers"].iter(SVG + "text"))
        expect_equal(len(texts) == len(drawn) // 4, element_labels == "all",
                     "every face cell numbered")
        numbered = dict.fromkeys(SHOWN, 0)
        for text in texts:
            element = int(text.text)
            label = text_box(text, 12.0, True)
            holding = [cell for cell in cells_of.get(element, [])
                       if all(inside(cell, c) for c in box_corners(label))]
            expect(holding, f"element number {element} at {label} lies in none of its faces")
            numbered[face_of[id(holding[0])]] += 1
            boxes.append((f"element {element}", label))
        for face in SHOWN:
            expect(numbered[face] in (0, len(polygons[face])),
                   f"{face}: {numbered[face]} of its {len(polygons[face])} cells numbered")
    outline = [pixel(n) for n in shown_nodes]
    every_cell = [cell for cells in cells_of.values() for cell in cells]
    if node_labels:
        texts = list(group["node-numbers"].iter(SVG + "text"))
        nodes = [int(t.text) for t in texts]
        expect(nodes == sorted(set(nodes)), f"node numbers {nodes} not increasing")
        expect(set(nodes) <= set(shown_nodes), f"numbers of nodes that do not show: "
                                               f"{sorted(set(nodes) - set(shown_nodes))}")
        expect_equal(len(nodes) == len(shown_nodes), node_labels == "all",
                     "every node shown numbered")
        for text, node in zip(texts, nodes):
            px, py = pixel(node)
            label = text_box(text, 10.0, False)
            # Up and to the right of the node, lifted over a side rising at 30 degrees.
            lift = (NODE_OFFSET + label[2] - label[0]) * RISE
            expect(abs(label[0] - px - NODE_OFFSET) <= PIXEL and
                   NODE_OFFSET - PIXEL <= py - label[3] <= NODE_OFFSET + lift + PIXEL,
                   f"node number {node} at {label} is not beside its node at ({px}, {py})")
            expect(0 <= label[0] and label[2] <= width and 0 <= label[1] and label[3] <= height,
                   f"node number {node} at {label} leaves the canvas")
            # Within one cell, or clear of the picture.
            corners = box_corners(label)
            expect(any(all(inside(cell, c) for c in corners) for cell in every_cell) or
                   (not any(inside(cell, c) for cell in every_cell for c in corners) and
                    not any(label[0] < x < label[2] and label[1] < y < label[3]
                            for x, y in outline)),
                   f"node number {node} at {label} crosses a line of the picture")
            boxes.append((f"node {node}", label))
    boxes.sort(key=lambda item: item[1][0])
    for k, (what, label) in enumerate(boxes):
        for other_what, other in boxes[k + 1:]:
            if other[0] >= label[2]:
                break
            expect(not overlap(label, other), f"numbers of {what} and {other_what} overlap")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--threads", default="4")
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()

    args.work_dir.mkdir(parents=True, exist_ok=True)
    names = subprocess.run([args.fixture, "--list"], capture_output=True, text=True,
                           check=True).stdout.split()
    expect_equal(sorted(names), sorted(LABELS), "the sample boxes")
    failures = []
    for name in names:
        path = args.work_dir / f"{name}.svg"
        json_path = args.work_dir / f"{name}.json"
        subprocess.run([args.fixture, name, "svg", str(path), "--threads", args.threads,
                        "--expected", str(json_path)], check=True)
        try:
            check_picture(path, Box(json.loads(json_path.read_text())), name)
            print(f"{name}: the picture holds the box")
        except (Failure, ElementTree.ParseError) as mismatch:
            failures.append(f"{name}: {mismatch}")
    for failure in failures:
        print(f"MISMATCH {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
