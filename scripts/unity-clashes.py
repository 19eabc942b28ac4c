#!/usr/bin/env python3
"""Lists library files whose own helpers could silently meet a batch partner's functions.

Usage: scripts/unity-clashes.py <batched build> <unbatched build>

<batched build> is a configured tree with PELMORA_UNITY_LIBRARIES=ON (its src/unity/ batches);
<unbatched build> a built tree with PELMORA_UNITY_LIBRARIES=OFF (one object per file).

Two helpers of one name with the same signature are a compile error in a batch, but with
different signatures they become overloads, and a call in one file may quietly reach the
other's. For each batch, this prints every free function with internal linkage (anonymous
namespace or static) that shares its name, not its signature, with a function another file of
the batch defines or calls. List one file of each pair in PELMORA_UNITY_ALONE_SOURCES.
"""
import glob
import os
import re
import subprocess
import sys
from collections import defaultdict

OUR_NAMESPACES = re.compile(r'(pelmora(::[a-z][A-Za-z]*)?)?')


def split_name(symbol):
    """The qualified name without its parameters, and its last component without template
    arguments."""
    symbol = symbol.replace('(anonymous namespace)::', '')
    depth = 0
    for i, c in enumerate(symbol):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif c == '(' and depth == 0:
            symbol = symbol[:i]
            break
    last = symbol.split('::')[-1]
    return symbol[:-len(last)].rstrip(':'), last.split('<')[0]


def functions(obj):
    """Free functions of our namespaces in an object: (internal ones, all) by short name."""
    internal, every = defaultdict(set), defaultdict(set)
    listing = subprocess.run(['nm', '-C', obj], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        kind, symbol = line[17:18], line[19:]
        if '(' not in symbol or '::{lambda' in symbol or symbol.startswith('decltype'):
            continue
        qualifier, name = split_name(symbol)
        if not name or ' ' in name or name.startswith('operator'):
            continue
        if not OUR_NAMESPACES.fullmatch(qualifier):
            continue
        every[name].add(symbol)
        if kind == 't':
            internal[name].add(symbol)
    return internal, every


def main():
    batched, unbatched = sys.argv[1], sys.argv[2]
    found = False
    for batch in sorted(glob.glob(f'{batched}/src/unity/*.cpp')):
        target = re.sub(r'_\d+\.cpp$', '', os.path.basename(batch))
        files = re.findall(r'#include "(.*)"', open(batch).read())
        symbols = {}
        for file in files:
            obj = f'{unbatched}/src/CMakeFiles/{target}.dir/{file}.o'
            if not os.path.exists(obj):
                print(f'{file}: no object in {unbatched}', file=sys.stderr)
                continue
            symbols[file] = functions(obj)
        for file, (internal, _) in symbols.items():
            for name, signatures in internal.items():
                for partner, (_, every) in symbols.items():
                    others = every.get(name, set()) - signatures
                    if partner != file and others:
                        found = True
                        print(f'{os.path.basename(batch)}: {file} {name} meets {partner}: '
                              f'{sorted(others)[0]}')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
