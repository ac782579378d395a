"""An independent PII scan with the third-party `regex` module, for comparison.

It reads the pattern document with the standard json module, spells \\d, \\s and \\b out
as the Unicode classes they stand for (decimal digits, White_Space, and the boundary of
the word characters of Unicode Technical Standard #18), and writes the JSON report
with its own escaping, validators and byte offsets.

As a program: `reference_scan.py DOCUMENT` reads texts from standard input, each framed
as its byte length in decimal, a line feed, then the bytes; it answers each with the
report, framed the same way.
"""
import json
import sys

import regex

WORD = r"[\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}]"
BOUNDARY = f"(?:(?<={WORD})(?!{WORD})|(?<!{WORD})(?={WORD}))"
DIGIT = r"\p{Nd}"
SPACE_BODY = r"\t-\r\x20\x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000"


def translate(expression):
    """The expression with \\d, \\s and \\b replaced, inside brackets and out."""
    out = []
    in_class = False
    i = 0
    while i < len(expression):
        c = expression[i]
        if c == "\\" and i + 1 < len(expression):
            e = expression[i + 1]
            if e == "d":
                out.append(DIGIT)
            elif e == "s":
                out.append(SPACE_BODY if in_class else f"[{SPACE_BODY}]")
            elif e == "b" and not in_class:
                out.append(BOUNDARY)
            else:
                out.append(expression[i : i + 2])
            i += 2
            continue
        if c == "[" and not in_class:
            in_class = True
        elif c == "]" and in_class:
            in_class = False
        out.append(c)
        i += 1
    return "".join(out)


def load_patterns(document):
    patterns = []
    for p in json.loads(document)["patterns"]:
        patterns.append(dict(p, compiled=regex.compile(translate(p["regex"]))))
    return patterns


def ascii_digits(text):
    return [ord(c) - 48 for c in text if "0" <= c <= "9"]


def luhn(text):
    digits = ascii_digits(text)
    if len(digits) < 2:
        return False
    total = 0
    for k, d in enumerate(reversed(digits)):
        if k % 2 == 1:
            d = d * 2 - 9 if d * 2 > 9 else d * 2
        total += d
    return total % 10 == 0


def us_ssn(text):
    digits = ascii_digits(text)
    if len(digits) != 9:
        return False
    area = digits[0] * 100 + digits[1] * 10 + digits[2]
    group = digits[3] * 10 + digits[4]
    serial = int("".join(map(str, digits[5:])))
    return 1 <= area <= 899 and area != 666 and group != 0 and serial != 0


VALIDATORS = {"luhn": luhn, "us_ssn": us_ssn}

ESCAPES = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}


def escape(text):
    return "".join(ESCAPES.get(c, f"\\u{ord(c):04x}" if ord(c) < 0x20 else c) for c in text)


def accepted(pattern, matched):
    check = VALIDATORS.get(pattern["validator_type"]) if pattern["has_validator"] else None
    return check is None or check(matched)


def scan(patterns, text, countries=None):
    objects = []
    for p in patterns:
        if countries and p["country_code"] not in countries:
            continue
        at_char = at_byte = 0
        for m in p["compiled"].finditer(text):
            start = at_byte + len(text[at_char : m.start()].encode())
            end = start + len(m.group().encode())
            at_char, at_byte = m.end(), end
            if not accepted(p, m.group()):
                continue
            objects.append(
                '{"pattern_id":"%s","pattern_name":"%s","category":"%s","matched_text":"%s",'
                '"start":%d,"end":%d,"sensitivity":%d,"country_code":"%s"}'
                % (escape(p["id"]), escape(p["name"]), escape(p["category"]), escape(m.group()),
                   start, end, p["sensitivity"], escape(p["country_code"])))
    return "[" + ",".join(objects) + "]"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        patterns = load_patterns(f.read())
    source, sink = sys.stdin.buffer, sys.stdout.buffer
    while True:
        header = source.readline()
        if not header:
            break
        text = source.read(int(header)).decode("utf-8")
        report = scan(patterns, text).encode("utf-8")
        sink.write(b"%d\n" % len(report) + report)
    sink.flush()


if __name__ == "__main__":
    main()
