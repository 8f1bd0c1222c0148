#!/usr/bin/env python3
"""Makes po/tarvo.pot, the template of the shell's catalogues, with xgettext
from the texts marked with tr() and N_() in the drawing layers.

The sources hold the German texts as code page 437 bytes (escapes such as
"Men\\x81"). xgettext knows no such code set, so it reads each byte as
ISO-8859-1, which keeps the byte as the character of the same number; here
those characters become the code page 437 ones they stand for, so the
template is UTF-8 like every catalogue.

  tools/genpot.py          write po/tarvo.pot
  tools/genpot.py --check  exit 1 when po/tarvo.pot differs from the sources
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYERS = ["device", "toolkit", "utilities", "saver", "shell"]
TEMPLATE = ROOT / "po" / "tarvo.pot"


def sources():
    return sorted(str(p.relative_to(ROOT)) for layer in LAYERS for p in (ROOT / layer).glob("*.[ch]*")
                  if p.suffix in (".cpp", ".h"))


def from_latin1(match):
    return "".join(bytes([ord(c)]).decode("cp437") if 0x80 <= ord(c) <= 0xFF else c for c in match.group(0))


def template():
    pot = subprocess.run(
        ["xgettext", "--from-code=ISO-8859-1", "--language=C++", "-k", "-ktr", "-kN_", "-ktrFill",
         "--add-location=file", "--sort-by-file", "--no-wrap", "--package-name=tarvo",
         "--msgid-bugs-address=", "-o", "-"] + sources(),
        cwd=ROOT, check=True, capture_output=True, text=True, encoding="utf-8").stdout
    pot = re.sub(r'^(msgid|msgctxt|msgid_plural) ".*"$', from_latin1, pot, flags=re.M)
    pot = re.sub(r'^"POT-Creation-Date: .*\\n"\n', "", pot, flags=re.M)
    pot = pot.replace("charset=CHARSET", "charset=UTF-8")
    return pot


def main():
    text = template()
    if sys.argv[1:] == ["--check"]:
        if not TEMPLATE.exists() or TEMPLATE.read_text(encoding="utf-8") != text:
            print(f"{TEMPLATE.relative_to(ROOT)} is not made from the sources: run tools/genpot.py,"
                  " then msgmerge --update each po/LANG.po with it", file=sys.stderr)
            return 1
        return 0
    TEMPLATE.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
