#!/usr/bin/env python3
"""What the README and docs/ quote exists, so the documents cannot drift from the code.

Read from README.md, CHANGELOG.md and docs/*.md: every span in backticks and every line of a fenced code
block. Each is checked for what it names:
  - a path of the tree (src/..., tests/..., scripts/..., `<placeholder>` and `*` match any part): it exists;
  - a command: a script in scripts/ (executable), or a program the build makes (`vigilato-headless`,
    `build/bin/abastix-sim`, `abastix-sim.exe`), with every `--option` it is given taken by that script or
    program (the option appears in its sources); `ctest -R REGEX` matches a test, `ctest -L LABEL` names a
    label, `cmake --build DIR --target T` names a target;
  - a lone `--option`: some script or program of the tree takes it; `-DVIGILATO_...` is an option of the
    build; `/SERVICE` and the like, an option of the installer (or `/DADOS=`, of the service's program);
  - a code file named by itself (`worker_host.h`, `service_on_firebird_server.sh`): one is in the tree;
  - a name in snake_case, CamelCase or `VIGILATO_...` (a test, a target, a class, a constant, a variable):
    it is a test, a target, or a word of the sources, scripts or build files.
Every link between documents resolves: the file exists and an `#anchor` names one of its headings.

    docs_quote_what_exists.py SOURCE_DIR [BUILD_DIR]
BUILD_DIR's CTestTestfile.cmake files add the names of the tests that build registered.
"""
import fnmatch
import os
import re
import shlex
import sys
from pathlib import Path

TREE_FOLDERS = ("src", "tests", "scripts", "tools", "cmake", "installer", "docs", "bench", "fuzz")
CODE_SUFFIXES = (".h", ".cpp", ".sh", ".py", ".cmake", ".nsi", ".service", ".qrc", ".rc.in", ".manifest")
SOURCE_SUFFIXES = (".h", ".cpp", ".in", ".py", ".sh", ".cmake", ".txt", ".nsi", ".service")
# Programs of the operating system, Wine and the build tools: what they take is their makers' business.
SYSTEM_COMMANDS = {"sudo", "sc", "systemctl", "journalctl", "cmake", "cd", "wine", "xvfb-run", "clang-format",
                   "git", "python3", "bash", "makensis", "icotool", "rsvg-convert", "objdump", "strings", "reg",
                   "apt-get", "dpkg-query", "wineboot", "accton", "sa", "systemd-analyze", "ninja"}
# Windows' own programs.
WINDOWS_PROGRAMS = {"sc.exe", "services.exe", "explorer.exe", "notepad.exe"}
BUILD_FOLDER = re.compile(r"^(build(-[a-z0-9-]+)?|<build>)/")


class Tree:
    def __init__(self, source_dir: Path, build_dir: Path | None):
        self.root = source_dir
        self.files = [p for folder in TREE_FOLDERS if (source_dir / folder).is_dir()
                      for p in (source_dir / folder).rglob("*") if p.is_file()]
        self.files += [p for p in source_dir.iterdir() if p.is_file()]
        self.names = {p.name for p in self.files}
        texts = {}
        for path in self.files:
            if path.name == "CMakeLists.txt" or path.suffix in SOURCE_SUFFIXES or path.parent.name == "scripts":
                try:
                    texts[path] = path.read_text(encoding="utf-8")
                except UnicodeDecodeError:
                    continue
        self.texts = texts
        self.words = set()
        for text in texts.values():
            self.words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))
        cmake = "\n".join(t for p, t in texts.items() if p.name == "CMakeLists.txt" or p.suffix == ".cmake")
        self.cmake = cmake
        self.targets = set(re.findall(r"add_(?:executable|library|custom_target)\(\s*([A-Za-z0-9_.-]+)", cmake))
        self.targets |= set(re.findall(r"OUTPUT_NAME\s+([A-Za-z0-9_.-]+)", cmake))
        self.target_dirs = {}
        for path, text in texts.items():
            if path.name == "CMakeLists.txt":
                for name in re.findall(r"add_executable\(\s*([A-Za-z0-9_.-]+)", text):
                    self.target_dirs[name] = path.parent
        for target, output in re.findall(r"set_target_properties\(\s*(\S+)\s+PROPERTIES\s+OUTPUT_NAME\s+([A-Za-z0-9_.-]+)", cmake):
            if target in self.target_dirs:
                self.target_dirs[output] = self.target_dirs[target]
        self.labels = set(re.findall(r"LABELS\s+\"?([A-Za-z0-9_-]+)", cmake))
        self.labels |= set(re.findall(r"set\(label\s+([A-Za-z0-9_-]+)\)", cmake))
        self.tests = set()
        self.test_patterns = []
        for name in re.findall(r"add_test\(\s*NAME\s+(\S+)", cmake):
            if "${" in name:
                self.test_patterns.append(re.compile(re.sub(r"\\\$\\\{[^}]*\\\}", "[A-Za-z0-9_]+", re.escape(name))))
            else:
                self.tests.add(name)
        for path, text in texts.items():
            if path.suffix == ".cpp" and path.is_relative_to(source_dir / "tests"):
                for suite, case in re.findall(r"^TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)", text, re.MULTILINE):
                    self.tests.add(f"{suite}.{case}")
        if build_dir:
            for testfile in build_dir.rglob("CTestTestfile.cmake"):
                text = testfile.read_text(encoding="utf-8", errors="replace")
                self.tests.update(re.findall(r"add_test\(\[=\[(.+?)\]=\]", text))
                self.tests.update(re.findall(r"add_test\(([A-Za-z0-9_.-]+) ", text))

    def options_in(self, paths) -> set[str]:
        options = set()
        for path, text in self.texts.items():
            if any(path == p or path.is_relative_to(p) for p in paths):
                options.update(re.findall(r"(?<![A-Za-z0-9-])(--[a-z][a-z0-9-]*)", text))
        return options

    def all_options(self) -> set[str]:
        return self.options_in([self.root])

    def is_test(self, name: str) -> bool:
        return name in self.tests or any(p.fullmatch(name) for p in self.test_patterns)

    def regex_matches_a_test(self, regex: str) -> bool:
        try:
            pattern = re.compile(regex)
        except re.error:
            return False
        # A test whose name the build makes from a variable (ui_${name}) matches a name it can make.
        return any(pattern.search(name) for name in self.tests) or any(
            p.fullmatch(regex) for p in self.test_patterns)

    def path_exists(self, text: str) -> bool:
        text = text.rstrip("/").rstrip(".,;:")
        pattern = re.sub(r"<[^>]*>", "*", text)
        if "*" in pattern or "?" in pattern:
            return any(self.root.glob(pattern))
        return (self.root / pattern).exists()

    def file_name_exists(self, name: str) -> bool:
        pattern = re.sub(r"<[^>]*>", "*", name)
        return any(fnmatch.fnmatchcase(n, pattern) for n in self.names)

    def mentions(self, text: str) -> bool:
        return any(text in t for t in self.texts.values())

    def program(self, word: str) -> str | None:
        """The target a program's name or path names, or None when it names none."""
        name = BUILD_FOLDER.sub("", word)
        name = name[len("bin/"):] if name.startswith("bin/") else name
        name = name[: -len(".exe")] if name.endswith(".exe") else name
        return name if "/" not in name and name in self.targets else None


def spans_of(markdown: str) -> list[str]:
    """The backticked spans and the lines of the fenced code blocks of a document."""
    spans = []
    fenced = False
    prose = []
    for line in markdown.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            command = line.split(" #", 1)[0].strip()
            if command:
                spans.extend(part.strip() for part in command.split("&&"))
        else:
            prose.append(line)
    text = "\n".join(prose)
    spans += [m.group(1) for m in re.finditer(r"`([^`]+)`", text)]
    return spans


def slug(heading: str) -> str:
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def link_faults(document: Path, markdown: str, root: Path) -> list[str]:
    faults = []
    for target in re.findall(r"\]\(([^)\s]+)\)", markdown):
        if re.match(r"[a-z]+:", target):
            continue
        file_part, _, anchor = target.partition("#")
        linked = (document.parent / file_part).resolve() if file_part else document
        if not linked.exists():
            faults.append(f"link to {target}: {file_part} does not exist")
            continue
        if anchor and linked.suffix == ".md":
            headings = re.findall(r"^#+\s+(.*)$", linked.read_text(encoding="utf-8"), re.MULTILINE)
            if anchor not in {slug(h) for h in headings}:
                faults.append(f"link to {target}: {linked.name} has no heading #{anchor}")
        elif anchor:
            faults.append(f"link to {target}: an anchor in a file that is no document")
    if not root.resolve() in document.resolve().parents and document.resolve().parent != root.resolve():
        faults.append("is outside the tree")
    return faults


def command_faults(words: list[str], tree: Tree) -> list[str]:
    command = words[0]
    if command == "ctest":
        faults = []
        for flag, value in zip(words, words[1:]):
            value = value.strip("'\"")
            if re.fullmatch(r"[A-Z]+", value):
                continue  # a placeholder: NAME, REGEX
            if flag == "-R" and not tree.regex_matches_a_test(value):
                faults.append(f"ctest -R {value}: no test matches")
            if flag == "-L" and value.strip("^$") not in tree.labels:
                faults.append(f"ctest -L {value}: no such label")
        return faults
    if command == "cmake":
        return [f"--target {v}: no such target" for f, v in zip(words, words[1:])
                if f == "--target" and v not in tree.targets]
    if command.startswith("scripts/"):
        script = tree.root / command
        if not script.is_file() or not os.access(script, os.X_OK):
            return [f"{command}: no such executable script"]
        known = tree.all_options()
        return [f"{command}: takes no option {w}" for w in words[1:] if w.startswith("--")
                and w.split("=")[0] not in known]
    target = tree.program(command)
    if target:
        folders = [tree.target_dirs.get(target, tree.root / "src"), tree.root / "src"]
        known = tree.options_in(folders)
        return [f"{command}: takes no option {w}" for w in words[1:] if w.startswith("--")
                and w.split("=")[0] not in known]
    return []


def span_faults(span: str, tree: Tree) -> list[str]:
    try:
        words = shlex.split(span.replace("\\", "\\\\"))
    except ValueError:
        words = span.split()
    words = [w for w in words if not re.fullmatch(r"[A-Z_]+=\S*", w)]  # VAR=value before a command
    if not words:
        return []
    first = words[0]
    is_script = re.fullmatch(r"scripts/[a-z0-9-]+", first) is not None
    if first in ("ctest", "cmake") or is_script or tree.program(first):
        faults = command_faults(words, tree)
        return faults
    if first in SYSTEM_COMMANDS or len(words) > 1 and not first.startswith("--"):
        # A line of some other program, or prose in backticks: its paths are still checked.
        return [f"{w}: no such path in the tree" for w in words
                if re.match(rf"^({'|'.join(TREE_FOLDERS)})/", w) and not tree.path_exists(w)]
    if first.startswith("--"):
        known = tree.all_options()
        return [f"{w}: no script or program takes it" for w in words if w.startswith("--") and w != "--"
                and w.split("=")[0].rstrip(".,") not in known]
    if first.startswith("-DVIGILATO_"):
        name = first[2:].split("=")[0]
        return [] if re.search(rf"\b{name}\b", tree.cmake) else [f"{first}: no such option of the build"]
    if re.fullmatch(r"/[A-Z]+=?", first):
        nsi = (tree.root / "installer" / "vigilato.nsi").read_text(encoding="utf-8")
        known = first in ("/S", "/D", "/D=") or f'"{first}"' in nsi or tree.mentions(f'L"{first}"')
        return [] if known else [f"{first}: no option of the installer or of the service's program"]
    if re.match(rf"^({'|'.join(TREE_FOLDERS)})/", first):
        return [] if tree.path_exists(first) else [f"{first}: no such path in the tree"]
    if BUILD_FOLDER.match(first):
        rest = BUILD_FOLDER.sub("", first)
        if rest.startswith("bin/") and "." not in rest[4:].replace(".exe", "") and "/" not in rest[4:]:
            return [] if tree.program(first) else [f"{first}: the build makes no such program"]
        return []
    if "/" in first or "\\" in first:
        return []  # a path of a station or of the system
    if first.endswith(CODE_SUFFIXES):
        return [] if tree.file_name_exists(first) else [f"{first}: no such file in the tree"]
    if first.endswith(".exe"):
        if first.startswith("Vigilato-Setup-"):
            return [] if tree.mentions("Vigilato-Setup-") else [f"{first}: scripts/package makes no such installer"]
        known = tree.program(first) or first in WINDOWS_PROGRAMS or tree.mentions(first)
        return [] if known else [f"{first}: the build makes no such program, and no source names it"]
    if re.fullmatch(r"[a-z][a-z0-9]*(_[a-z0-9]+)+", first) or re.fullmatch(r"VIGILATO_[A-Z0-9_]+", first) \
            or re.fullmatch(r"(k[A-Z]|[A-Z][a-z]+[A-Z])[A-Za-z0-9]*", first):
        if tree.is_test(first) or first in tree.targets or first in tree.words:
            return []
        return [f"{first}: no test, target or name of the sources is called so"]
    return []


def main() -> int:
    root = Path(sys.argv[1]).resolve()
    build_dir = Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else None
    tree = Tree(root, build_dir)
    documents = [root / "README.md", root / "CHANGELOG.md"] + sorted((root / "docs").glob("*.md"))
    faults = []
    for document in documents:
        if not document.exists():
            faults.append(f"{document.relative_to(root)}: missing")
            continue
        markdown = document.read_text(encoding="utf-8")
        name = document.relative_to(root)
        faults += [f"{name}: {f}" for f in link_faults(document, markdown, root)]
        for span in spans_of(markdown):
            faults += [f"{name}: `{span}`: {f}" for f in span_faults(span, tree)]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
