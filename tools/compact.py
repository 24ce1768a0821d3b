#!/usr/bin/env python3
"""Writes a form description or the manifest as the program carries it: the same text without
the indentation, spacing and comments that serve only its readers.

Usage: compact.py form|manifest SOURCE OUT
A form keeps one line per line of its source, so that the parser's line numbers still hold. The
result is read back and compared with the source (the form's tokens, the manifest's canonical
XML without comments); a difference fails the build.
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# What a form description is made of: a quoted string ('' is a quote inside it), a comment to
# the end of the line, a name or number, a sign, or a blank.
FORM_TOKEN = re.compile(r"'(?:[^'\n]|'')*'|//.*|[A-Za-z0-9_]+|[^\sA-Za-z0-9_]|\s+")


def form_tokens(line):
    return [t for t in FORM_TOKEN.findall(line) if not t.isspace() and not t.startswith('//')]


def compact_form_line(line):
    # A blank is needed only between two names or numbers ("object A: TA" -> "object A:TA").
    out = ''
    for token in form_tokens(line):
        if out and re.match(r'\w', token) and re.search(r'\w$', out):
            out += ' '
        out += token
    return out


def compact_form(text):
    lines = [compact_form_line(line) for line in text.split('\n')]
    if [form_tokens(line) for line in lines] != [form_tokens(line) for line in text.split('\n')]:
        sys.exit('compact.py: the compact form description says something else')
    return '\n'.join(lines)


def canonical_xml(text):
    return ET.canonicalize(text, with_comments=False, strip_text=True)


def compact_manifest(text):
    body = re.sub(r'<!--.*?-->', '', text, flags=re.S)
    body = re.sub(r'>\s+<', '><', body).strip()
    if canonical_xml(body) != canonical_xml(text):
        sys.exit('compact.py: the compact manifest says something else')
    return body


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ('form', 'manifest'):
        sys.exit(__doc__)
    kind, source, out = sys.argv[1:]
    text = Path(source).read_text(encoding='utf-8')
    compact = compact_form(text) if kind == 'form' else compact_manifest(text)
    Path(out).parent.mkdir(parents=True, exist_ok=True)
    Path(out).write_bytes(compact.encode('utf-8'))


if __name__ == '__main__':
    main()
