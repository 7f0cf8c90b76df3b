#!/usr/bin/env python3
"""Writes the seed inputs that come from tests/fixtures into tests/fuzz/corpus.

Run it again after a fixture changes; seeds written by hand live beside these
and are left alone (the generated ones start with "fixture-").
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "fixtures"
CORPUS = ROOT / "tests" / "fuzz" / "corpus"


def hex_record(path):
    """The bytes of a .hex fixture (see tests/fixtures/model/README.md)."""
    out = bytearray()
    for line in path.read_text(encoding="utf-8").splitlines():
        for token in re.findall(r'"[^"]*"|#.*|\S+', line):
            if token.startswith("#"):
                break
            if token.startswith('"'):
                out += token[1:-1].encode("utf-16-le")
            else:
                out.append(int(token, 16))
    return bytes(out)


def write(folder, name, data):
    target = CORPUS / folder
    target.mkdir(parents=True, exist_ok=True)
    (target / ("fixture-" + name)).write_bytes(data)


# Records: the class byte (RecordsFuzz.cpp's table), then the record.
RECORD_CLASSES = {
    "TodoItemRecord": [0], "TodoLinkRecord": [1, 2, 6], "TodoViewIndexRecord": [3],
    "NoteRecord": [4], "PlaceRecord": [5], "ReminderRecord": [7], "FlagRecord": [8],
    "ColorCodingRecord": [9], "BookmarkRecord": [10],
}
for path in sorted((FIXTURES / "model").glob("*.hex")):
    data = hex_record(path)
    for prefix, classes in RECORD_CLASSES.items():
        if path.stem.startswith(prefix):
            for c in classes:
                write("Records", f"{path.stem}-{c}", bytes([c]) + data)

# Notify blocks: byte 0 (add task) or 1 (reminder update), then the block.
records = {p.stem: hex_record(p) for p in (FIXTURES / "model").glob("*.hex")}
task, note, reminder = records["TodoItemRecordV7"], records["NoteRecord"], records["ReminderRecord"]
none = (-1).to_bytes(4, "little", signed=True)
def add_task(version, parent, inherit, *tail):
    head = version.to_bytes(4, "little") + parent.to_bytes(4, "little", signed=True) + inherit.to_bytes(4, "little")
    return bytes([0]) + head + b"".join(tail)
write("NotifyBlocks", "addtask-v1", add_task(1, 12, 1, records["TodoItemRecordV6"]))
write("NotifyBlocks", "addtask-v2-note", add_task(2, -1, 0, task, note))
write("NotifyBlocks", "addtask-v3-note-reminder", add_task(3, 0, 1, task, note, reminder))
write("NotifyBlocks", "addtask-v3-none", add_task(3, 3, 0, task, none, none))
path = "\\My Documents\\Work.vbd".encode("utf-16-le").ljust(520, b"\0")
write("NotifyBlocks", "remupdate", bytes([1]) + (1).to_bytes(4, "little") + path
      + len(reminder).to_bytes(4, "little") + reminder)
write("NotifyBlocks", "remupdate-empty", bytes([1]) + (1).to_bytes(4, "little") + path + bytes(4))
