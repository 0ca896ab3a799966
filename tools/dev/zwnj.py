#!/usr/bin/env python3
"""Puts back the zero-width non-joiners that plain transcriptions of Persian drop.

Reads text on standard input and writes it with every listed word replaced
whole (never inside a longer word). The word list is the project's ZWNJ table.
"""
import re
import sys

TABLE = sys.argv[1] if len(sys.argv) > 1 else "../shared/ZWNJ.md"
rows = [l.split("|") for l in open(TABLE, encoding="utf-8") if l.startswith("| ")]
words = {r[1].strip(): r[2].strip() for r in rows if len(r) > 3 and "\u200c" in r[2]}
letters = "\u0600-\u06ff\ufb50-\ufdff\ufe70-\ufeff"
text = sys.stdin.read()
sys.stdout.write(re.sub("[" + letters + "]+", lambda m: words.get(m.group(0), m.group(0)), text))
