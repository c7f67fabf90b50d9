#!/usr/bin/env python3
"""The functions of the web page's program that lie on a path to a wait, for Asyncify's only-list.

The program sleeps in the page through one import (qh_sleep); Asyncify must instrument every
function that can be on the stack when it does, and only those. This reads the program linked
without Asyncify (wasm-dis's text of it, with its function names), follows every call that can
reach the wait back to main, and writes their names, one a line (-sASYNCIFY_ONLY=@FILE):

  - direct calls;
  - calls through emscripten's exception wrappers (invoke_*), whose target is the table entry
    that their first operand names, when that operand is a constant (as the compiler makes them);
  - the calls through a pointer that the program makes on those paths (a virtual host, the break
    handler, the program's own flow), which no reading of the code can follow: they are listed in
    the file given by --indirect, "caller -> callee", one a line.

The build fails when a caller or callee of that file names no function of the program, or more
than one: a renamed function cannot silently drop out of the list. A path through a pointer that
the file does not list would be missed; the page's test runs a build that traps on any wait
reached through a function left out (Asyncify's assertions).

Names given by --also (patterns of Asyncify's lists: * matches anything) are added as they are:
functions that the link adds after the program was read (emscripten's dynCall_* trampolines).

Usage: wait_paths.py --wat PROGRAM.wat --wait IMPORT --indirect FILE [--also PATTERN...] --out LIST
"""

import argparse
import collections
import re
import sys

FUNC = re.compile(r'^ \(func (\$[^ )]+)')
IMPORT = re.compile(r'^ \(import "[^"]*" "([^"]*)" \(func (\$[^ )]+)')
ELEM = re.compile(r'^ \(elem (?:\(table \$\S+\) )?\(i32\.const (\d+)\) (?:func )?(.*)\)$')
CALL = re.compile(r'^\s*\(call (\$[^ )]+)')
CONST = re.compile(r'^\s*\(i32\.const (\d+)\)')
ESCAPE = re.compile(r'\\([0-9a-fA-F]{2})')


def plain(name):
    """A name of the text as the module's name section holds it (without $, unescaped)."""
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), name[1:])


def read_module(path):
    """Every function's callees (names of the text), the imports by field name, all functions."""
    callees = collections.defaultdict(set)
    table = {}
    invoke_targets = collections.defaultdict(set)  # caller -> table indices
    imports = {}
    functions = set()
    current = None
    lines = open(path, encoding='utf-8', errors='replace').read().split('\n')
    for i, line in enumerate(lines):
        if line.startswith(' (func '):
            current = FUNC.match(line).group(1)
            functions.add(current)
            continue
        if line.startswith(' (import '):
            m = IMPORT.match(line)
            if m:
                imports[m.group(1)] = m.group(2)
                functions.add(m.group(2))
            continue
        if line.startswith(' (elem '):
            m = ELEM.match(line)
            if not m:
                sys.exit('wait_paths: cannot read the table segment: ' + line[:120])
            for k, name in enumerate(m.group(2).split()):
                table[int(m.group(1)) + k] = name
            continue
        if current is None:
            continue
        m = CALL.match(line)
        if not m:
            continue
        target = m.group(1)
        if 'invoke_' in target:
            operand = CONST.match(lines[i + 1]) if i + 1 < len(lines) else None
            if operand:
                invoke_targets[current].add(int(operand.group(1)))
        else:
            callees[current].add(target)
    for caller, indices in invoke_targets.items():
        for index in indices:
            if index not in table:
                sys.exit('wait_paths: %s calls table entry %d, which the table does not hold' % (plain(caller), index))
            callees[caller].add(table[index])
    return callees, imports, functions


def read_indirect(path, functions):
    """The listed calls through pointers, as (caller, callee) names of the text."""
    by_plain = collections.defaultdict(list)
    for f in functions:
        by_plain[plain(f)].append(f)
    edges, problems = [], []
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        if ' -> ' not in line:
            problems.append('%s:%d: not "caller -> callee": %s' % (path, number, line))
            continue
        ends = []
        for name in line.split(' -> ', 1):
            found = by_plain.get(name.strip(), [])
            if len(found) != 1:
                problems.append('%s:%d: %s names %s function of the program' %
                                (path, number, name.strip(), 'no' if not found else 'more than one'))
            ends.append(found[0] if len(found) == 1 else None)
        if None not in ends:
            edges.append(tuple(ends))
    return edges, problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--wat', required=True)
    parser.add_argument('--wait', required=True, help='the import that sleeps (qh_sleep)')
    parser.add_argument('--indirect', required=True)
    parser.add_argument('--also', nargs='*', default=[])
    parser.add_argument('--out', required=True)
    args = parser.parse_args()

    callees, imports, functions = read_module(args.wat)
    if args.wait not in imports:
        sys.exit('wait_paths: the program imports no %s' % args.wait)
    edges, problems = read_indirect(args.indirect, functions)
    if problems:
        sys.exit('wait_paths: the calls through pointers on the page\'s paths to a wait (%s) no longer '
                 'match the program; say what calls what now:\n  %s' % (args.indirect, '\n  '.join(problems)))
    callers = collections.defaultdict(set)
    for caller, targets in callees.items():
        for target in targets:
            callers[target].add(caller)
    for caller, callee in edges:
        callers[callee].add(caller)

    wait = imports[args.wait]
    on_paths = {wait}
    todo = [wait]
    while todo:
        for caller in callers[todo.pop()]:
            if caller not in on_paths:
                on_paths.add(caller)
                todo.append(caller)
    on_paths.discard(wait)
    for caller, callee in edges:
        if callee not in on_paths:
            sys.exit('wait_paths: %s is listed in %s as a call on a path to a wait, but %s reaches none' %
                     (plain(caller) + ' -> ' + plain(callee), args.indirect, plain(callee)))
    names = sorted(plain(f) for f in on_paths) + args.also
    with open(args.out, 'w', encoding='utf-8') as out:
        out.write(''.join(name + '\n' for name in names))
    print('wait_paths: %d of the program\'s %d functions lie on a path to %s' % (len(on_paths), len(functions), args.wait))


if __name__ == '__main__':
    main()
