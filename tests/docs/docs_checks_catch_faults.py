#!/usr/bin/env python3
"""The documents' checks catch what they are for: on a small tree of their own, every kind of drift is
reported and what exists is not. Without this, a check that silently passes everything would look green.

    docs_checks_catch_faults.py
"""
import importlib
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def load(name):
    """The checker of that name beside this file, as a module."""
    if str(HERE) not in sys.path:
        sys.path.insert(0, str(HERE))
    return importlib.import_module(name)


docs = load("docs_quote_what_exists")
leia_me = load("leia_me_readable_on_windows")
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def write(root: Path, path: str, text: str, executable=False):
    file = root / path
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(text, encoding="utf-8")
    if executable:
        file.chmod(0o755)


def small_tree(root: Path):
    write(root, "scripts/demo", '#!/bin/sh\ncase $1 in --headless) ;; esac\n', executable=True)
    write(root, "scripts/notes.txt", "not a script\n")
    write(root, "src/app/worker_host.h", "inline constexpr int kEndWaitLimit = 3;\nclass WorkerHost {};\n")
    write(root, "tools/sim/CMakeLists.txt", "add_executable(abastix-sim main.cpp)\n")
    write(root, "tools/sim/main.cpp", 'const char* options[] = {"--port", "--expect-token"};\n')
    write(root, "tests/CMakeLists.txt",
          "add_test(NAME layers_hold COMMAND x)\nset_tests_properties(layers_hold PROPERTIES LABELS \"core\")\n"
          "add_test(NAME ui_${name} COMMAND y)\n")
    write(root, "tests/config/settings_test.cpp", "TEST_F(SettingsTest, ReadsKeys) {}\n")
    write(root, "CMakeLists.txt", "option(VIGILATO_WITH_UI \"x\" ON)\n")
    write(root, "installer/vigilato.nsi", '${GetOptions} $R0 "/SERVICE" $R1\n')
    write(root, "docs/other.md", "# Other\n\n## The part here\n")


# (span, whether it must be reported)
SPANS = [
    ("scripts/demo --headless", False),
    ("scripts/demo --windowed", True),
    ("scripts/missing", True),
    ("scripts/notes.txt", False),
    ("src/app/worker_host.h", False),
    ("src/app/worker_gone.h", True),
    ("tests/<folder>/*_test.cpp", False),
    ("tests/<folder>/*_probe.cpp", True),
    ("worker_host.h", False),
    ("worker_guard.h", True),
    ("ctest -R SettingsTest --output-on-failure", False),
    ("ctest -R ui_config_dialog_test", False),
    ("ctest -R SettingTests", True),
    ("ctest -L core", False),
    ("ctest -L nightly", True),
    ("cmake --build build --target abastix-sim", False),
    ("cmake --build build --target abastix-simulator", True),
    ("abastix-sim.exe --port 8099 --expect-token T", False),
    ("build/bin/abastix-sim --listen 8099", True),
    ("build/bin/abastix-sim", False),
    ("build/bin/vigilato-gone", True),
    ("--headless", False),
    ("--no-such-option", True),
    ("-DVIGILATO_WITH_UI=OFF", False),
    ("-DVIGILATO_WITHOUT_UI=ON", True),
    ("/SERVICE", False),
    ("/MACHINE", True),
    ("layers_hold", False),
    ("layers_held", True),
    ("WorkerHost", False),
    ("kEndWaitLimit", False),
    ("kEndWaitLimitMs", True),
    ("VIGILATO_WITH_UI", False),
    ("VIGILATO_WITH_QT", True),
    ("Vigilato.ini", False),
    ("C:\\Vigilato\\vigilato-service.exe", False),
]

LINKS = [
    ("[ok](docs/other.md)", False),
    ("[ok](docs/other.md#the-part-here)", False),
    ("[anchor gone](docs/other.md#the-part-there)", True),
    ("[file gone](docs/gone.md)", True),
    ("[web](https://example.com/page)", False),
]


def check_documents():
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        small_tree(root)
        tree = docs.Tree(root, None)
        for span, reported in SPANS:
            faults = docs.span_faults(span, tree)
            expect(bool(faults) == reported,
                   f"span `{span}`: {'not reported' if reported else 'reported: ' + '; '.join(faults)}")
        readme = root / "README.md"
        for link, reported in LINKS:
            faults = docs.link_faults(readme, f"See {link}.\n", root)
            expect(bool(faults) == reported, f"link {link}: {'not reported' if reported else faults}")
        fenced = "```\nscripts/demo --headless   # runs it\ncd build && ctest -R Nothing\n```\n"
        spans = docs.spans_of(fenced + "Text with `worker_host.h`.\n")
        expect(spans == ["scripts/demo --headless", "cd build", "ctest -R Nothing", "worker_host.h"],
               f"spans of a document: {spans}")


GOOD = "\ufeffLinha um\r\nLinha dois\r\n".encode("utf-8")
BYTES = [
    (GOOD, None),
    (GOOD[3:], "byte-order mark"),
    ("\ufeffLinha um\nLinha dois\r\n".encode("utf-8"), "lone LF"),
    ("\ufeffLinha um\rLinha dois\r\n".encode("utf-8"), "lone LF or CR"),
    ("\ufeffLinha\tum\r\n".encode("utf-8"), "a tab"),
    ("\ufeffLinha um".encode("utf-8"), "does not end with CR LF"),
    (b"\xef\xbb\xbfPre\xe7o\r\n", "not valid UTF-8"),
]

TEXTS = ["Serviço iniciando...", "Outro monitor de preços já está em execução neste computador (",
         "): este não monitora nem envia.", "O serviço não parou em um minuto: nenhum arquivo foi substituído."]
QUOTES = [
    ("Serviço iniciando...", []),
    ("Outro monitor de preços já está em execução neste computador (...): este não monitora nem envia.", []),
    ("O serviço não parou em um minuto:   nenhum arquivo foi substituído.", []),
    ("Serviço começando...", ["Serviço começando"]),
    ("Outro monitor (...): este não monitora nem envia.", ["Outro monitor ("]),
    ("Um texto que o programa não tem", ["Um texto que o programa não tem"]),
]


def check_guide():
    for data, fault in BYTES:
        faults = leia_me.byte_faults(data)
        if fault is None:
            expect(faults == [], f"good bytes reported: {faults}")
        else:
            expect(any(fault in f for f in faults), f"bytes with {fault!r} not reported: {faults}")
    for quote, missing in QUOTES:
        found = leia_me.missing(quote, TEXTS)
        expect(found == missing, f'quote "{quote}": missing {found}, expected {missing}')
    literals = leia_me.cpp_literals('x("Fim da sess\\u00e3o: " "monitor encerrado"); y = "a \\"b\\"";')
    expect(literals == ["Fim da sessão: monitor encerrado", 'a "b"'], f"C++ literals read as {literals}")
    nsis = leia_me.nsis_literals('StrCpy $0 "Nada foi \\\n      instalado em ${PRODUCT}."\n')
    expect(nsis == ["Nada foi instalado em Vigilato."], f"installer strings read as {nsis}")
    guide = "9. CÓDIGOS DE SAÍDA DO INSTALADOR\n\n  0     ok\n  3     pasta\n"
    script = "!define EXIT_FOLDER 3\n!define EXIT_SERVICE 5\n"
    faults = leia_me.exit_code_faults(guide, script)
    expect(faults == ["installer/LEIA-ME.txt: exit code 5 of the installer is not explained"],
           f"exit codes: {faults}")


check_documents()
check_guide()
for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
