#!/usr/bin/env python3
"""Checks the one naming scheme where a compiler shows it: every name with
external linkage in an object of parser/<folder>/ carries that folder's
prefix (<folder>_name, <Folder>Type, k<Folder>Constant), unless it is
exported by the shared library or kept by scripts/rename_internal.overrides.
An inline function of another folder's header, emitted weak, may carry that
folder's prefix.  (docs/internals.md, "Names".)
  scripts/check-names.py SHARED_LIBRARY OBJECT_FILE...
Exits 77 (skipped) until scripts/rename_internal.py --apply has turned it on.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rename_internal import FOLDERS, camel, read_overrides, symbol_name  # noqa: E402

ENFORCED = True

FOREIGN = ('std', '__gnu_cxx')


def symbols(path, dynamic=False):
    args = ['nm', '--defined-only', '-C'] + (['-D'] if dynamic else ['-g']) + [path]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            yield parts[1], parts[2]


def prefixed(name, folder):
    return name.startswith((folder + '_', camel(folder), 'k' + camel(folder)))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    library, objects = sys.argv[1], sys.argv[2:]
    exported = {symbol_name(name) for _, name in symbols(library, dynamic=True)}
    keep, _ = read_overrides(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                          'rename_internal.overrides'))
    failures, checked = [], 0
    for obj in objects:
        m = re.search(r'/parser/([a-z_]+)/[^/]+$', obj)
        if not m or m.group(1) not in FOLDERS:
            continue
        folder = m.group(1)
        for kind, demangled in symbols(obj):
            name = symbol_name(demangled)
            checked += 1
            # Names the compiler makes (a sanitizer's __odr_asan.*) are its own.
            if name in exported or name in keep or name in FOREIGN or \
                    name.startswith('__'):
                continue
            if prefixed(name, folder):
                continue
            if kind in 'WVu' and any(prefixed(name, f) for f in FOLDERS):
                continue
            failures.append('%s (%s): %s lacks the prefix %s_ (%s)'
                            % (os.path.basename(obj), folder, name, folder, demangled))
    for line in failures:
        print('check-names: ' + line, file=sys.stderr)
    if not ENFORCED:
        print('check-names: %d names break the scheme; not enforced before '
              'scripts/rename_internal.py --apply' % len(failures))
        sys.exit(77)
    if failures:
        sys.exit(1)
    print('names: %d external names of %d objects carry their folder\'s prefix'
          % (checked, len(objects)))


if __name__ == '__main__':
    main()
