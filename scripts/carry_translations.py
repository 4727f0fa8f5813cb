#!/usr/bin/env python3
"""Carries translations over to texts that moved to another context.

After code moves a text from one translation context to another (a message moving from one class to
the one that owns it), `update_translations` drops the old entry and adds the new one unfinished.
This fills every unfinished entry whose source text (and disambiguation, if any) has a finished
translation in one of the OLD_TS files (the first that has one), in place in NEW_TS (the last
argument), and prints what is left unfinished.

    scripts/carry_translations.py <(git show main:translations/spotra_ru.ts) translations/spotra_ru.ts
"""
import html
import re
import sys

MESSAGE = re.compile(r"<message>.*?</message>", re.S)
SOURCE = re.compile(r"<source>(.*?)</source>", re.S)
COMMENT = re.compile(r"<comment>(.*?)</comment>", re.S)
TRANSLATION = re.compile(r"<translation( type=\"unfinished\")?>(.*?)</translation>", re.S)


def key(block):
    source = SOURCE.search(block)
    comment = COMMENT.search(block)
    return (source.group(1) if source else None, comment.group(1) if comment else "")


def main(old_paths, new_path):
    known = {}
    for old_path in old_paths:
        with open(old_path, encoding="utf-8") as f:
            old = f.read()
        for block in MESSAGE.findall(old):
            t = TRANSLATION.search(block)
            if t and not t.group(1) and t.group(2).strip():
                known.setdefault(key(block), t.group(2))
    with open(new_path, encoding="utf-8") as f:
        new = f.read()
    left = []

    def fill(match):
        block = match.group(0)
        t = TRANSLATION.search(block)
        if not t or not t.group(1):
            return block
        k = key(block)
        if k in known:
            return block[: t.start()] + "<translation>" + known[k] + "</translation>" + block[t.end():]
        left.append(html.unescape(k[0] or ""))
        return block

    new = MESSAGE.sub(fill, new)
    with open(new_path, "w", encoding="utf-8") as f:
        f.write(new)
    for text in left:
        print("unfinished:", text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:-1], sys.argv[-1]))
