"""Writes the lower-case oracle for the native tests: Python's own str.lower (a separate
implementation of the full mapping with final sigma) over every code point that both Python's
Unicode version and the given UnicodeData.txt assign, then over phrases that put capital sigma in
different positions. One case per line: input and expected output as UTF-8 in hexadecimal."""
import sys
import unicodedata

unicode_data_path, out_path = sys.argv[1:3]

assigned = set()
range_start = None
with open(unicode_data_path, encoding="utf-8") as data:
    for line in data:
        fields = line.split(";")
        code = int(fields[0], 16)
        if fields[1].endswith(", First>"):
            range_start = code
        elif fields[1].endswith(", Last>"):
            assigned.update(range(range_start, code + 1))
        else:
            assigned.add(code)

cases = []
for code in sorted(assigned):
    if 0xD800 <= code <= 0xDFFF or unicodedata.category(chr(code)) == "Cn":
        continue
    cases.append(chr(code))

sigma_phrases = [
    "Σ", "ΑΣ", "ΣΑ", "ΑΣΑ", "ΟΔΟΣ ΟΔΟΣ", "ΟΔΟΣ.", "Α'Σ", "ΑΣ'", "ΑΣ'Α", "Α.Σ", "ΑΣ.Α",
    "ΑΣ\u0301", "Α\u0301Σ", "ΑΣ\u0301Α", "1Σ", "Σ1", "ΑΣΣ", "ΣΣ", "a\u00adΣ", "ΑΣ\u00adb",
    "İSTANBUL", "ǅUNGLA", "ΌΣΟΣ", "ΜΆΣΚΑ ΣΟΥ",
]
cases.extend(sigma_phrases)

with open(out_path, "w", encoding="ascii") as out:
    for text in cases:
        out.write(f"{text.encode().hex()}\t{text.lower().encode().hex()}\n")
