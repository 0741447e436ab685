#!/usr/bin/python3
"""Checks the companion's catalogue against its code: every text the code hands to Tr()
(cli/*.cpp, adjacent literals joined, plus UsageText and HelpText) must have a finished
translation in cli/translations/malvorin-cli_pt.ts, and the catalogue should hold no text the
code no longer has.

    tools/cli-catalogue.py          lists what is missing or left over; exit 1 when anything is
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LITERAL = r'"((?:[^"\\]|\\.)*)"'


def unescape(text):
    return text.encode("latin-1", "backslashreplace").decode("unicode_escape")


def joined(literals):
    return "".join(unescape(t) for t in re.findall(LITERAL, literals))


def code_texts():
    texts = []
    for path in sorted(glob.glob(os.path.join(ROOT, "cli", "*.cpp"))):
        code = open(path, encoding="utf-8").read()
        for call in re.finditer(r"\bTr\(\s*((?:" + LITERAL + r"\s*)+)", code):
            texts.append(joined(call.group(1)))
        usage = re.search(r"UsageText\[\] =\s*((?:" + LITERAL + r"\s*)+);", code)
        if usage:
            texts.append(joined(usage.group(1)))
        help_text = re.search(r'HelpText\[\] =\s*R"\((.*?)\)";', code, re.S)
        if help_text:
            texts.append(help_text.group(1))
    return texts


def catalogue_texts():
    tree = ET.parse(os.path.join(ROOT, "cli", "translations", "malvorin-cli_pt.ts"))
    finished = set()
    for message in tree.iter("message"):
        translation = message.find("translation")
        if translation is not None and translation.text and not translation.get("type"):
            finished.add(message.find("source").text)
    return finished


def main():
    code = code_texts()
    catalogue = catalogue_texts()
    missing = [t for t in code if t not in catalogue]
    unused = [t for t in catalogue if t not in code]
    for text in missing:
        print("not translated: " + text.splitlines()[0][:100])
    for text in unused:
        print("no longer in the code: " + text.splitlines()[0][:100])
    return 1 if missing or unused else 0


if __name__ == "__main__":
    sys.exit(main())
