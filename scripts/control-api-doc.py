#!/usr/bin/env python3
"""Writes the control API's tables of operations into docs/control-api.md,
made from the control server's own table of operations.

Usage: control-api-doc.py BUILD_DIR [--check]

The tables come from the built control API tests (their documentation test
prints them when asked), so they are the rows the server answers by. With
--check nothing is written: the exit status is 1 when the document differs.
"""
import glob
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = os.path.join(ROOT, 'docs', 'control-api.md')
BEGIN, END = '<!-- operations -->\n', '<!-- /operations -->\n'


def tables(build):
    found = glob.glob(os.path.join(build, '**', 'control_api_tests'), recursive=True)
    binaries = [f for f in found if os.path.isfile(f) and os.access(f, os.X_OK)]
    if not binaries:
        sys.exit(f'control-api-doc: no control_api_tests under {build}; build that target first')
    env = dict(os.environ, PELLAVO_PRINT_OPERATIONS='1', QT_QPA_PLATFORM='offscreen')
    run = subprocess.run([binaries[0], '--gtest_filter=ControlOperations.TheDocumentedCatalogueIsTheTable'],
                         env=env, capture_output=True, text=True, check=False)
    out = run.stdout
    if BEGIN not in out or END not in out:
        sys.exit('control-api-doc: the test printed no tables:\n' + out + run.stderr)
    return out[out.index(BEGIN):out.index(END) + len(END)]


def spliced(text, block):
    if BEGIN not in text or END not in text:
        sys.exit(f'control-api-doc: {DOC} has no {BEGIN.strip()} … {END.strip()} block')
    return text[:text.index(BEGIN)] + block + text[text.index(END) + len(END):]


def main(argv):
    if len(argv) < 2 or argv[1].startswith('-'):
        sys.exit(__doc__)
    check = '--check' in argv[2:]
    with open(DOC, encoding='utf-8') as f:
        text = f.read()
    new = spliced(text, tables(argv[1]))
    if new == text:
        return 0
    if check:
        print('control-api-doc: docs/control-api.md differs from the table of operations; '
              'run scripts/control-api-doc.py BUILD_DIR')
        return 1
    with open(DOC, 'w', encoding='utf-8') as f:
        f.write(new)
    print('control-api-doc: docs/control-api.md written')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
