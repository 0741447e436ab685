#!/usr/bin/python3
"""Checks the companion's catalogue against its code, and the program's (app/translations,
the texts malvorin prints on the command line) against the program's: every text the code hands to Tr() or
marks with TrNoop() (cli/ and its folders, adjacent literals joined, raw literals R"(...)" as
they stand) must have a finished translation in the "malvorin-cli" context of
cli/translations/malvorin-cli_pt.ts, and that context should hold no text the code no longer
has. The "QCommandLineParser" context holds Qt's own texts that the companion shows; each must be
finished and, when Qt Core's library is given, still be a text of that library.

    tools/cli-catalogue.py [LIBQT6CORE]   lists what is missing or left over; exit 1 when anything is
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LITERAL = r'"((?:[^"\\]|\\.)*)"'
RAW = r'R"\((.*?)\)"'


def unescape(text):
    return text.encode("latin-1", "backslashreplace").decode("unicode_escape")


def joined(literals):
    return "".join(unescape(t) for t in re.findall(LITERAL, literals))


def code_texts():
    texts = []
    for path in sorted(glob.glob(os.path.join(ROOT, "cli", "**", "*.cpp"), recursive=True)):
        code = open(path, encoding="utf-8").read()
        for call in re.finditer(r"\bTr(?:Noop)?\(\s*(?:" + RAW + r"|((?:" + LITERAL + r"\s*)+))",
                                code, re.S):
            texts.append(call.group(1) if call.group(1) is not None else joined(call.group(2)))
    return texts


def catalogue_texts():
    tree = ET.parse(os.path.join(ROOT, "cli", "translations", "malvorin-cli_pt.ts"))
    contexts = {}
    for context in tree.iter("context"):
        finished = contexts.setdefault(context.find("name").text, set())
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.text and not translation.get("type"):
                finished.add(message.find("source").text)
    return contexts


def program_texts():
    """The texts the program prints on the command line (app/): ProgramText() calls and the
    UsageText and HelpText constants."""
    texts = []
    for path in sorted(glob.glob(os.path.join(ROOT, "app", "*.cpp"))):
        code = open(path, encoding="utf-8").read()
        for call in re.finditer(r"\bProgramText\(\s*((?:" + LITERAL + r"\s*)+)", code):
            texts.append(joined(call.group(1)))
        for constant in re.finditer(r"\b(?:UsageText|HelpText)\[\] =\s*(?:" + RAW + r"|((?:"
                                    + LITERAL + r"\s*)+));", code, re.S):
            texts.append(constant.group(1) if constant.group(1) is not None
                         else joined(constant.group(2)))
    return texts


def program_problems():
    tree = ET.parse(os.path.join(ROOT, "app", "translations", "malvorin_pt.ts"))
    finished = set()
    for context in tree.iter("context"):
        if context.find("name").text != "malvorin":
            return ["program catalogue: context not used: " + context.find("name").text]
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.text and not translation.get("type"):
                finished.add(message.find("source").text)
    code = program_texts()
    return (["program: not translated: " + t.splitlines()[0][:100] for t in code
             if t not in finished] +
            ["program: no longer in the code: " + t.splitlines()[0][:100] for t in finished
             if t not in code])


def main():
    code = code_texts()
    contexts = catalogue_texts()
    catalogue = contexts.pop("malvorin-cli", set())
    qt = contexts.pop("QCommandLineParser", set())
    problems = ["context not used: " + name for name in contexts] + program_problems()
    problems += ["not translated: " + t.splitlines()[0][:100] for t in code if t not in catalogue]
    problems += ["no longer in the code: " + t.splitlines()[0][:100]
                 for t in catalogue if t not in code]
    if len(sys.argv) > 1:
        library = open(sys.argv[1], "rb").read()
        problems += ["not a text of Qt Core: " + t for t in qt
                     if t.encode("utf-8") + b"\0" not in library]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
