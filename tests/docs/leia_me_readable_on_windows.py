#!/usr/bin/env python3
"""The technician's guide the installers ship (installer/LEIA-ME.txt) stays readable in Notepad on every
Windows the installers support, and every message it quotes is still a text of the program.

Bytes: UTF-8 with a byte-order mark and CR LF line ends. Notepad before Windows 10 1903 opens a file
without a mark in the ANSI code page (Windows-1252 on a Brazilian Windows), where the accents of UTF-8 come
out as two odd characters each; with the mark every Notepad from Windows 7 on reads UTF-8. Windows-1252
itself would do in Notepad too, but reads wrong in every editor that assumes UTF-8, and cannot hold a
character outside it. Notepad before Windows 10 1809 shows a lone LF as no line break at all, so every
line ends in CR LF and no CR or LF stands alone. No tabs (their width differs between editors) and no
control characters.

Messages: every text between double quotes is a text of the program (a string in its C++ sources or in
the installer's script). "..." inside a quote stands for a part that varies (a name, a number, a time):
the parts around it must each be in some text of the program.

    leia_me_readable_on_windows.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

GUIDE = Path("installer/LEIA-ME.txt")
SOURCE_FOLDERS = ("src", "tools")
INSTALLER_SCRIPT = Path("installer/vigilato.nsi")
NSIS_DEFINES = {"${PRODUCT}": "Vigilato"}


def byte_faults(data: bytes) -> list[str]:
    faults = []
    if not data.startswith(b"\xef\xbb\xbf"):
        faults.append("does not begin with the UTF-8 byte-order mark (EF BB BF)")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return faults + [f"is not valid UTF-8: {error}"]
    if not text.endswith("\r\n"):
        faults.append("does not end with CR LF")
    for number, line in enumerate(text.split("\r\n"), start=1):
        if "\n" in line or "\r" in line:
            faults.append(f"line {number}: a lone LF or CR (every line ends in CR LF)")
        if "\t" in line:
            faults.append(f"line {number}: a tab")
        if any(ord(c) < 32 and c not in "\r\n\t" for c in line):
            faults.append(f"line {number}: a control character")
    return faults


def normalise(text: str) -> str:
    return " ".join(text.split())


def cpp_literals(text: str) -> list[str]:
    """The string literals of a C++ file, adjacent ones joined, escapes decoded."""
    literal = r'"(?:[^"\\\n]|\\.)*"'
    literals = []
    for run in re.finditer(rf"{literal}(?:\s*{literal})*", text):
        parts = re.findall(literal, run.group(0))
        joined = "".join(part[1:-1] for part in parts)
        joined = re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), joined)
        joined = re.sub(r"\\x([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), joined)
        joined = re.sub(r'\\(["\\])', r"\1", joined)
        literals.append(normalise(joined))
    return literals


def nsis_literals(text: str) -> list[str]:
    """The quoted strings of the installer's script, continued lines joined, its defines expanded."""
    text = re.sub(r"\\\n\s*", " ", text)
    for name, value in NSIS_DEFINES.items():
        text = text.replace(name, value)
    return [normalise(m.group(1)) for m in re.finditer(r'"([^"\n]*)"', text)]


def program_texts(source_dir: Path) -> list[str]:
    texts = []
    for folder in SOURCE_FOLDERS:
        for path in sorted((source_dir / folder).rglob("*")):
            if path.suffix in (".cpp", ".h", ".in") and path.is_file():
                texts += cpp_literals(path.read_text(encoding="utf-8"))
    texts += nsis_literals((source_dir / INSTALLER_SCRIPT).read_text(encoding="utf-8"))
    return texts


def quoted_messages(text: str) -> list[tuple[int, str]]:
    quotes = []
    for number, line in enumerate(text.split("\r\n"), start=1):
        if line.count('"') % 2:
            quotes.append((number, None))  # an unbalanced quote: reported below
        quotes += [(number, q) for q in re.findall(r'"([^"]*)"', line)]
    return quotes


def missing(quote: str, texts: list[str]) -> list[str]:
    """The parts of a quote no text of the program holds: the whole, or else each part around "..."."""
    whole = normalise(quote)
    if any(whole in t for t in texts):
        return []
    fragments = [f for f in (normalise(part) for part in quote.split("...")) if f]
    if "..." not in quote or not fragments:
        return [whole]
    return [f for f in fragments if not any(f in t for t in texts)]


def exit_code_faults(guide: str, script: str) -> list[str]:
    """Every exit code the installer's script defines is explained in the guide's exit-code section."""
    heading = "CÓDIGOS DE SAÍDA DO INSTALADOR"
    if heading not in guide:
        return [f"{GUIDE}: no section {heading}"]
    section = guide[guide.index(heading):]
    codes = re.findall(r"^!define EXIT_\w+ (\d+)", script, re.MULTILINE)
    if not codes:
        return [f"{INSTALLER_SCRIPT}: no exit code defined (!define EXIT_...): has the script changed?"]
    return [f"{GUIDE}: exit code {code} of the installer is not explained"
            for code in ["0"] + codes if not re.search(rf"^\s*{code}\s", section, re.MULTILINE)]


def main() -> int:
    source_dir = Path(sys.argv[1])
    data = (source_dir / GUIDE).read_bytes()
    faults = [f"{GUIDE}: {fault}" for fault in byte_faults(data)]
    if not faults:
        texts = program_texts(source_dir)
        quotes = quoted_messages(data.decode("utf-8-sig"))
        for number, quote in quotes:
            if quote is None:
                faults.append(f"{GUIDE}:{number}: an odd number of double quotes on the line")
                continue
            for fragment in missing(quote, texts):
                faults.append(f'{GUIDE}:{number}: "{quote}": "{fragment}" is no text of the program')
        faults += exit_code_faults(data.decode("utf-8-sig").replace("\r\n", "\n"),
                                   (source_dir / INSTALLER_SCRIPT).read_text(encoding="utf-8"))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
