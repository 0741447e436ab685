#!/usr/bin/env python3
"""An independent reader of a Malvorin data file and of its rollback journal, written from the
layouts alone (store/ClientRecord.h, store/Journal.h) and sharing no code with the store.

    read_records.py DATA_FILE

prints one line per record, then the file's end, its journal and the other files beside it:

    record K erased
    record K <hex of field 1> <hex of field 2> ... <hex of field 8>   (empty text: -)
    trailing N                        (bytes after the last whole record)
    journal none | journal torn | journal KIND INODE OFFSET LENGTH <hex of saved bytes or ->
    other NAME                        (each other file in the folder, sorted)

A field's text is the length byte's count of bytes after it, a length greater than the field's
room read as the room. A record is erased when all its bytes are zero.
"""

import os
import struct
import sys
import zlib

# (name, room) in record order; each field is a length byte and its room.
FIELDS = [("ClienteNo", 20), ("Nome", 200), ("Telefone", 70), ("Morada", 100), ("NIB", 70),
          ("NIF", 70), ("Freguesia", 100), ("EMail", 100)]
RECORD_SIZE = sum(1 + room for _, room in FIELDS)
assert RECORD_SIZE == 738

JOURNAL_MAGIC = b"MLVJRNL\0"
JOURNAL_HEADER = struct.Struct("<8sIIQqqI")  # magic, version, kind, inode, offset, length, n


def hex_or_dash(raw):
    return raw.hex() if raw else "-"


def read_record(raw):
    if raw == bytes(RECORD_SIZE):
        return "erased"
    fields = []
    at = 0
    for _, room in FIELDS:
        length = min(raw[at], room)
        fields.append(hex_or_dash(raw[at + 1:at + 1 + length]))
        at += 1 + room
    return " ".join(fields)


def read_journal(path):
    if not os.path.lexists(path):
        return "none"
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < JOURNAL_HEADER.size + 4:
        return "torn"
    magic, version, kind, inode, offset, length, n = JOURNAL_HEADER.unpack_from(data)
    end = JOURNAL_HEADER.size + n
    if magic != JOURNAL_MAGIC or version != 1 or len(data) != end + 4:
        return "torn"
    (checksum,) = struct.unpack_from("<I", data, end)
    if checksum != zlib.crc32(data[:end]):
        return "torn"
    return f"{kind} {inode} {offset} {length} {hex_or_dash(data[JOURNAL_HEADER.size:end])}"


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    whole = len(data) // RECORD_SIZE
    for k in range(whole):
        print(f"record {k} {read_record(data[k * RECORD_SIZE:(k + 1) * RECORD_SIZE])}")
    print(f"trailing {len(data) - whole * RECORD_SIZE}")
    print(f"journal {read_journal(path + '-journal')}")
    folder = os.path.dirname(os.path.abspath(path))
    for name in sorted(os.listdir(folder)):
        if name != os.path.basename(path):
            print(f"other {name}")


if __name__ == "__main__":
    main()
