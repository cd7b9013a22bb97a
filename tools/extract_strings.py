#!/usr/bin/env python3
"""Collects the built-in German message texts, keyed by their ids, from a
Markdown document into common/strings_de.tsv.

Run once by hand; afterwards the TSV is the source that is edited and the build
reads. Usage: extract_strings.py DOCUMENT.md OUTPUT.tsv

TSV format: one text per line, "<id>\t<text>"; lines starting with "#" are
comments. In the text "\\r", "\\n", "\\t" stand for CR, LF and TAB and "\\\\"
for a backslash; everything else, blanks at either end included, is literal.
"""
import re
import sys
from collections import OrderedDict

ID = r'(6[0-9]{4})'
# Where a quoted text ends inside prose: a double quote followed by the end,
# punctuation or an English joining word. Quotes inside the German texts are
# followed by German words, so they do not end the text.
END = (r'"(?=$|[,;:)]|\.(?:\s|$)|\s+(?:as|with|followed|and|or|is|in|on|when|'
       r'for|from|to|that|like|then|where|while|nor)\b|\s+[(|])')
QUOTED = r'"((?:(?!' + END + r').)*)' + END


def escape(text):
    # The document writes CR and LF as \r and \n already; any other
    # backslash is a literal one.
    out = re.sub(r'\\(?![rn])', r'\\\\', text)
    return out.replace('\t', '\\t')


def extract(lines):
    found = OrderedDict()  # id -> list of (line number, text, kind)

    def add(i, n, text, kind):
        found.setdefault(int(i), []).append((n, text, kind))

    for n, line in enumerate(lines, 1):
        # Table rows: | 64665 | confirmation, Yes/No | "text" |
        m = re.match(r'^\|\s*' + ID + r'\s*\|[^|]*\|\s*"(.*)"\s*\|\s*$', line)
        if m:
            add(m.group(1), n, m.group(2), 'table')
            continue
        # Table cells elsewhere: | 64753 "text" | or string 64776 "text" |
        for m in re.finditer(r'\|\s*(?:string\s+)?' + ID + r'\s+"(.*?)"\s*\|', line):
            add(m.group(1), n, m.group(2), 'cell')
        # Prose: 64728 "text" / text 64667 reads "text" / text 64662, "text"
        for m in re.finditer(r'(?<![\d|])' + ID + r'(?:\s+reads)?\s+' + QUOTED, line):
            add(m.group(1), n, m.group(2), 'prose')
        for m in re.finditer(r'text ' + ID + r', ' + QUOTED, line):
            add(m.group(1), n, m.group(2), 'prose')
        # Prose: "text" (string-table text 64732) / "text" (64749, ...) /
        # "text" (string table 64746; ...). These texts hold no quotes, except
        # the one whose opening words the document gives before it.
        for m in re.finditer(r'"([^"]*)"\s*\((?:string[- ]table(?: text)?\s+)?' + ID + r'\b', line):
            text = m.group(1)
            lead = re.search(r'show the text "(.*)"\s*\(string-table text ' + m.group(2), line)
            if lead:
                text = lead.group(1)
            add(m.group(2), n, text, 'prose-after')
        # "text" (string table 64691 for authors, 65004 for publishers; ...)
        for m in re.finditer(r'"([^"]*)"\s*\(string table ' + ID + r' for \w+, ' + ID + r' for', line):
            add(m.group(3), n, m.group(1), 'prose-after')
        # "text", 64765) inside a parenthesis
        for m in re.finditer(r'\(string table \d+; for the \w+ ' + QUOTED + r',\s*' + ID + r'\)', line):
            add(m.group(2), n, m.group(1), 'prose-after')
        # 64766 ("FREIES FELD")
        for m in re.finditer(ID + r'\s+\("([^"]*)"\)', line):
            add(m.group(1), n, m.group(2), 'prose')
    return found


def csv_header(names):
    return ','.join('"%s"' % x for x in names)


def special_cases(lines, found):
    """Texts that the document gives by position rather than next to the id."""
    text = '\n'.join(lines)

    def at(pattern):
        m = re.search(pattern, text)
        if not m:
            sys.exit('pattern not found: ' + pattern)
        return text[:m.start()].count('\n') + 1

    # Copies export header: columns 1-19 (ending with a comma) and 20-27.
    n = at(r'The header is the string-table text 64644')
    cols = {}
    for line in lines:
        m = re.match(r'^\|\s*(\d+)(?:-(\d+))?\s*\|\s*"([^"]*)"(?: to "([^"]*)")?\s*\|', line)
        if m and n - 60 < lines.index(line) + 1 < n:
            first, last = int(m.group(1)), int(m.group(2) or m.group(1))
            if m.group(4):
                stem = re.sub(r'\d+$', '', m.group(3))
                for k in range(first, last + 1):
                    cols[k] = '%s%d' % (stem, k - first + 1)
            else:
                cols[first] = m.group(3)
    assert sorted(cols) == list(range(1, 28)), sorted(cols)
    found.setdefault(64644, []).append((n, csv_header(cols[k] for k in range(1, 20)) + ',', 'columns'))
    found.setdefault(64645, []).append((n, csv_header(cols[k] for k in range(20, 28)), 'columns'))

    # Readers and log export headers: the quoted names up to the ";".
    for i in (64650, 64592):
        m = re.search(r'header %d ((?:"[^"]*",?)+);' % i, text)
        line = text[:m.start()].count('\n') + 1
        found[i] = [(line, m.group(1), 'header')]

    # Label captions named in order after the texts.
    m = re.search(r'"(Klassenstufe)" when[^"]*"(Antolin-Klasse)" when[^"]*"(Lesealter)" '
                  r'\(string-table texts (\d+), (\d+), (\d+)\)', text)
    line = text[:m.start()].count('\n') + 1
    for k in range(3):
        found.setdefault(int(m.group(4 + k)), []).append((line, m.group(1 + k), 'ordered'))

    # Order-list column headings: "the texts of 64696, 64699, 64697, the literals ..., 64700 and 64698".
    m = re.search(r'0 "([^"]*)", 1 "([^"]*)", 2 "([^"]*)", 3 "ISBN", 4 "EAN", 5 "([^"]*)", 6 "([^"]*)" '
                  r'\(the texts of (\d+), (\d+), (\d+), the literals "ISBN" and "EAN", (\d+) and (\d+)\)', text)
    line = text[:m.start()].count('\n') + 1
    for k in range(5):
        found.setdefault(int(m.group(6 + k)), []).append((line, m.group(1 + k), 'ordered'))


def main():
    src, out = sys.argv[1], sys.argv[2]
    with open(src, encoding='utf-8') as f:
        lines = f.read().split('\n')
    found = extract(lines)
    # "Programmversion:   " (64641): a label just before the id in parentheses.
    for n, line in enumerate(lines, 1):
        for m in re.finditer(r'"([^"]+)" \(' + ID + r'\)', line):
            i = int(m.group(2))
            if not any(t == m.group(1) for _, t, _ in found.get(i, [])):
                found.setdefault(i, []).append((n, m.group(1), 'label'))
    special_cases(lines, found)

    all_ids = sorted({int(x) for x in re.findall(r'(?<![\d.])' + ID + r'(?![\d.])', '\n'.join(lines))})
    missing = [i for i in all_ids if i not in found and i < 65536]
    with open(out, 'w', encoding='utf-8', newline='\n') as f:
        f.write('# Built-in German message texts: <id> TAB <text>. In the text \\r, \\n and \\t\n')
        f.write('# are CR, LF and TAB, \\\\ is a backslash; blanks at either end belong to the text.\n')
        for i in sorted(found):
            texts = OrderedDict()
            for n, t, kind in found[i]:
                texts.setdefault(t, []).append(n)
            if len(texts) > 1:
                sys.stderr.write('conflict %d: %s\n' % (i, dict(texts)))
            # Table rows define the id's use; otherwise the first mention.
            tabled = [t for n, t, kind in found[i] if kind == 'table']
            chosen = tabled[0] if tabled else found[i][0][1]
            f.write('%d\t%s\n' % (i, escape(chosen)))
    for i in missing:
        sys.stderr.write('no text: %d\n' % i)
    sys.stderr.write('%d texts\n' % len(found))


if __name__ == '__main__':
    main()
