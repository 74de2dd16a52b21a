#!/usr/bin/env python3
"""The platform's floors as a Mermaid picture, drawn from the build's floors.txt.

    floors_picture.py FLOORS_TXT                 prints the picture
    floors_picture.py FLOORS_TXT --check MAP_MD  fails when the picture between
                                                 the map's markers differs
    floors_picture.py FLOORS_TXT --write MAP_MD  puts the picture there

floors.txt holds "<floor>|<on>,<on>|<include folder>" a line, bottom floor
first. An arrow goes from a floor to each floor it stands on; one that stands
on single headers of a floor has the headers on its arrow. The picture is
drawn from the build alone, so the map cannot show floors the build lacks.
"""
import sys

BEGIN = "<!-- floors picture: drawn by tests/floors/floors_picture.py from build/platform/floors.txt -->"
END = "<!-- end of floors picture -->"


def read_floors(path):
    floors = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            floor, on = line.split("|")[0:2]
            floors.append((floor, [name for name in on.split(",") if name]))
    return floors


def draw(floors):
    lines = ["```mermaid", "flowchart BT"]
    for floor, _ in floors:
        lines.append(f"    {floor}[{floor}/]")
    for floor, on in floors:
        headers = {}
        whole = []
        for name in on:
            if "/" in name:
                below, header = name.split("/", 1)
                headers.setdefault(below, []).append(header)
            else:
                whole.append(name)
        for below in whole:
            lines.append(f"    {floor} --> {below}")
        for below, names in headers.items():
            lines.append(f"    {floor} -. {', '.join(names)} .-> {below}")
    lines.append("```")
    return "\n".join(lines)


def split_map(text):
    start = text.find(BEGIN)
    end = text.find(END)
    if start < 0 or end < start:
        return None
    return text[: start + len(BEGIN)], text[start + len(BEGIN) : end], text[end:]


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] not in ("--check", "--write")):
        sys.stderr.write(__doc__)
        return 2
    floors = read_floors(argv[1])
    if not floors:
        sys.stderr.write(f"{argv[1]} lists no floors\n")
        return 1
    picture = draw(floors)
    if len(argv) == 2:
        print(picture)
        return 0
    map_path = argv[3]
    with open(map_path, encoding="utf-8") as f:
        text = f.read()
    parts = split_map(text)
    if parts is None:
        sys.stderr.write(f"{map_path} has no floors picture between\n  {BEGIN}\n  {END}\n")
        return 1
    before, shown, after = parts
    if argv[2] == "--write":
        with open(map_path, "w", encoding="utf-8") as f:
            f.write(before + "\n" + picture + "\n" + after)
        return 0
    if shown.strip("\n") != picture:
        sys.stderr.write(
            f"the floors picture in {map_path} is not the build's; draw it again with\n"
            f"  {argv[0]} {argv[1]} --write {map_path}\n"
            f"the build's picture:\n{picture}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
