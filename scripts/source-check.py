#!/usr/bin/env python3
"""Checks the sources for what goes wrong when files compile a few to a translation unit.

Usage: scripts/source-check.py [root]      (root: the checkout, by default this script's parent)

The libraries and the test programs compile their files in batches (cmake/PelmoraTargets.cmake),
and which files share a batch shifts whenever a file is added. So, within each library (each
`pelmora_library` folder under src/) and each test program (each `pelmora_tests` folder under
tests/), among the files that are batched (not listed to compile alone, and in src/ not leaking
past their end), it reports:
  - a file-local name (in an unnamed namespace, or a `static` function at namespace scope) that
    another file of the same library also defines, file-locally or as a free function for others:
    with another signature it would quietly become an overload;
  - a class, struct, union or enum defined in two files in the same namespace;
  - a file-local name that a project header also declares in the same namespace, where another
    file of the library reaches that header (its batch partner brings it in);
  - in a library, a `using namespace`, a using-declaration or a namespace alias at file scope
    (outside any function or class), which reaches into the files after it in a batch (the test
    programs' files still declare the test kit's names that way).
It keeps libtorch's headers inside the tensor module's .cpp files (src/platform/ml/tensors/), where
their parse cost stays in that folder's few translation units and libtorch stays out of every
library the programs link. It also keeps the window's rooms in
their order: a file under src/ui/<room> includes from the rooms below its own only (the widget
kit at the bottom, the editor's frame above both workspaces).
It reads the text only (no compiler), so it takes seconds. Exit status 1 when it reports anything.
"""
import bisect
import os
import re
import sys
from collections import defaultdict

STRUCTURE = re.compile(r'[(){};]')
BRACES = re.compile(r'[{}]')

KEYWORDS = {
    'if', 'for', 'while', 'switch', 'return', 'sizeof', 'alignof', 'decltype', 'static_assert',
    'catch', 'operator', 'noexcept', 'requires', 'throw', 'new', 'delete', 'alignas',
}


NOISE = re.compile(r"""
      (?P<raw>\bR"(?P<delimiter>[^(\s"]*)\(.*?\)(?P=delimiter)")
    | (?P<line>//[^\n]*)
    | (?P<block>/\*.*?\*/)
    | (?P<string>"(?:\\.|[^"\\\n])*")
    | (?P<char>(?<!\w)'(?:\\.|[^'\\\n])+')
    | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
""", re.S | re.M | re.X)


def strip_code(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    (line breaks kept, so positions still give line numbers). A quote after a letter or digit
    is a digit separator (1'000) or a prefix's, not a character literal's."""
    def blank(m):
        kept = '""' if m.lastgroup in ('raw', 'string') else ''
        return kept + '\n' * m.group(0).count('\n')
    return NOISE.sub(blank, text)


class Finding:
    def __init__(self, path, line, kind, name, scope):
        self.path, self.line, self.kind, self.name, self.scope = path, line, kind, name, scope


HEAD_NAME = re.compile(r'(~?[A-Za-z_]\w*)\s*(?:<[^<>]*>)?\s*$')


def declared_function(head):
    """The name of the function a namespace-scope statement head (text before `{`) defines, or
    None when it is no function definition."""
    head = re.sub(r'\s+', ' ', head).strip()
    if not head or head.startswith(('class ', 'struct ', 'union ', 'enum ', 'namespace ',
                                    'extern ', 'using ', 'typedef ')):
        return None
    if '=' in head.split('(')[0]:
        return None  # a variable with a braced initialiser
    depth = 0
    for i, c in enumerate(head):
        if c == '<':
            depth += 1
        elif c == '>':
            depth = max(depth - 1, 0)
        elif c == '(' and depth == 0:
            before = head[:i]
            m = HEAD_NAME.search(before)
            if not m:
                return None
            name = m.group(1)
            qualified = before[:m.start()].rstrip().endswith('::')
            if name in KEYWORDS or qualified or not before[:m.start()].strip():
                return None  # a call, a member defined out of its class, or a constructor
            return name
    return None


def scan(path, rel):
    """The file's findings: 'internal' for file-local names, 'alias' for file-local type aliases,
    'type' for class types and 'using' for file-scope using directives, declarations and namespace
    aliases."""
    with open(path, encoding='utf-8', errors='replace') as f:
        code = strip_code(f.read())
    found = []
    stack = []  # the names of the namespaces open at this point ('(anonymous)' for unnamed ones)
    statement_start = 0
    i, n = 0, len(code)
    paren = 0

    breaks = [m.start() for m in re.finditer('\n', code)]

    def line_of(pos):
        return bisect.bisect_left(breaks, pos) + 1

    def add(kind, name, pos):
        found.append(Finding(rel, line_of(pos), kind, name, '::'.join(stack)))

    def file_local(head):
        return '(anonymous)' in stack or re.match(r'(template ?<.*> ?)?(\[\[[^\]]*\]\] )?'
                                                  r'((inline|constexpr|const) )*static ', head)

    def variable_name(head):
        """The name a namespace-scope variable declaration declares, or None."""
        if head.startswith(('class ', 'struct ', 'enum ', 'union ', 'template', 'extern ', 'friend ',
                            'typedef ', 'using ', 'namespace ')):
            return None
        if '(' in head.split('=')[0]:
            return None  # a function's declaration
        m = re.search(r'\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:=.*)?$', head.split('=')[0] if '=' in head else head)
        return m.group(1) if m and ' ' in head.split('=')[0].strip() else None

    while i < n:
        # Only these characters shape the scopes and statements.
        m = STRUCTURE.search(code, i)
        if not m:
            break
        i = m.start()
        c = code[i]
        if c == '(':
            paren += 1
        elif c == ')':
            paren -= 1
        elif c == ';' and paren == 0:
            raw = code[statement_start:i]
            head = re.sub(r'\s+', ' ', raw).strip()
            pos = statement_start + len(raw) - len(raw.lstrip())
            if re.match(r'using namespace\b', head) or re.match(r'namespace \w+ ?=', head) or \
                    re.match(r'using (typename )?[\w:]*::\w+$', head):
                add('using', head, pos)
            elif file_local(head):
                m = re.match(r'using (\w+) ?= ?(.*)$', head)
                if m:
                    # Two aliases of one name for one type may meet in a batch; for two types not.
                    add('alias', m.group(1) + ' = ' + m.group(2), pos)
                else:
                    name = variable_name(head)
                    if name:
                        add('internal', name, pos)
            else:
                m = re.match(r'using (\w+) ?= ?(.*)$', head)
                if m:
                    add('declared alias', m.group(1) + ' = ' + m.group(2), pos)
                else:
                    name = declared_function(head)
                    if name:
                        add('declared', name, pos)
            statement_start = i + 1
        elif c == '{' and paren == 0:
            raw = code[statement_start:i]
            head = re.sub(r'\s+', ' ', raw).strip()
            pos = statement_start + len(raw) - len(raw.lstrip())
            m = re.match(r'(?:inline )?namespace( [\w:]+)?$', head)
            if m:
                stack.append(m.group(1).strip() if m.group(1) else '(anonymous)')
                statement_start = i + 1
                i += 1
                continue
            if head.startswith('extern "'):
                stack.append(stack[-1] if stack else '')  # a linkage block keeps the namespace
                statement_start = i + 1
                i += 1
                continue
            # A function's body (or a macro's, such as a test's) ends its statement; a type's
            # body or a variable's braced initialiser goes on to a `;`.
            ends_statement = not (re.match(r'(?:template ?<.*> ?)?(class|struct|union|enum)\b', head)
                                  or '=' in head.split('(')[0] or re.search(r'\w$', head)
                                  or head == '')
            t = re.match(r'(?:template ?<.*> ?)?(class|struct|union|enum(?: class| struct)?) '
                         r'(?:\[\[[^\]]*\]\] )?(\w+)(?: final)?\s*(?::.*)?$', head)
            if t:
                add('internal' if file_local(head) else 'type', t.group(2), pos)
            else:
                name = declared_function(head)
                if name:
                    add('internal' if file_local(head) else 'public', name, pos)
                elif file_local(head):
                    name = variable_name(head)
                    if name:
                        add('internal', name, pos)
            # Nothing inside a class, a function or an initialiser is at namespace scope.
            depth, j = 1, n
            for brace in BRACES.finditer(code, i + 1):
                depth += 1 if brace.group(0) == '{' else -1
                if depth == 0:
                    j = brace.end()
                    break
            i = j
            if ends_statement:
                statement_start = i
            else:
                # The statement goes on to its `;`; what it declared is recorded already.
                k = code.find(';', i)
                i = n if k < 0 else k + 1
                statement_start = i
            continue
        elif c == '}':
            if stack:
                stack.pop()
            statement_start = i + 1
        i += 1
    return found


def cmake_folders(cmake_file, function):
    with open(cmake_file, encoding='utf-8') as f:
        text = f.read()
    return re.findall(r'^\s*' + function + r'\(([\w/]+)', text, re.M)


def alone_files(root):
    listed = set()
    for cmake_file in ('src/CMakeLists.txt', 'tests/CMakeLists.txt'):
        path = os.path.join(root, cmake_file)
        if os.path.exists(path):
            with open(path, encoding='utf-8') as f:
                listed.update(re.findall(r'\$\{PROJECT_SOURCE_DIR\}/(\S+\.cpp)', f.read()))
    return listed


def leaks_past_end(path):
    """As the libraries' batching sees it: such a file compiles alone."""
    with open(path, encoding='utf-8', errors='replace') as f:
        return any(re.match(r'(using namespace|#define|#pragma)', line) for line in f)


def units(root):
    """(name, [relative paths of batched .cpp files]) for every library and test program."""
    alone = alone_files(root)
    result = []
    for base, function, scan_alone in (('src', 'pelmora_library', True),
                                       ('tests', 'pelmora_tests', False)):
        cmake_file = os.path.join(root, base, 'CMakeLists.txt')
        if not os.path.exists(cmake_file):
            continue
        folders = cmake_folders(cmake_file, function)
        for folder in folders:
            files = []
            for dirpath, _, names in os.walk(os.path.join(root, base, folder)):
                sub = os.path.relpath(dirpath, os.path.join(root, base))
                # A subfolder that is a library of its own is a unit of its own; one with a
                # CMakeLists.txt of its own builds apart, its files alone.
                if sub != folder and (any(sub == f or sub.startswith(f + '/')
                                          for f in folders if f.startswith(folder + '/'))
                                      or os.path.exists(os.path.join(dirpath, 'CMakeLists.txt'))):
                    continue
                for name in names:
                    if not name.endswith('.cpp'):
                        continue
                    rel = os.path.relpath(os.path.join(dirpath, name), root)
                    if rel in alone or rel.startswith('tests/support/'):
                        continue
                    if scan_alone and leaks_past_end(os.path.join(root, rel)):
                        continue
                    files.append(rel)
            result.append((base + '/' + folder, sorted(files)))
    return result


# Each room of the window and the rooms it may include from, besides its own.
ROOMS_BELOW = {
    'kit': set(),
    'shell': {'kit'},
    'image': {'kit', 'shell'},
    'prompt': {'kit', 'shell'},
    'design': {'kit', 'shell', 'image', 'prompt'},
    'montage': {'kit', 'shell', 'image', 'prompt', 'design'},
    'scene3d': {'kit', 'shell', 'image', 'prompt'},
    'frame': {'kit', 'shell', 'image', 'prompt', 'design', 'montage', 'scene3d'},
    'home': {'kit', 'shell', 'image', 'prompt', 'design', 'montage', 'scene3d', 'frame', 'settings'},
    'settings': {'kit', 'shell'},
}
UI_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"ui/([A-Za-z0-9_]+)/', re.M)


def room_problems(root):
    problems = []
    ui = os.path.join(root, 'src', 'ui')
    if not os.path.isdir(ui):
        return problems
    for room in sorted(os.listdir(ui)):
        folder = os.path.join(ui, room)
        if not os.path.isdir(folder):
            continue
        allowed = ROOMS_BELOW.get(room)
        if allowed is None:
            problems.append(f'src/ui/{room}: a room the source check does not know; give it its '
                            'place in ROOMS_BELOW')
            continue
        for base, _, names in os.walk(folder):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                for m in UI_INCLUDE.finditer(text):
                    other = m.group(1)
                    if other != room and other not in allowed:
                        line = text.count('\n', 0, m.start()) + 1
                        problems.append(f'{os.path.relpath(path, root)}:{line}: the {room} room '
                                        f'includes from the {other} room, which stands above it')
    return problems


TORCH_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"](torch|ATen|c10)/', re.M)
# The headers that declare every operator (and torch/, which adds autograd and modules on top):
# each costs a model file's compile more than the file itself.
TORCH_UMBRELLA = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"](torch/[^>"]*|ATen/(ATen|Functions|'
                            r'NativeFunctions|TensorIndexing|Operators)\.h)[>"]', re.M)


def torch_problems(root):
    """libtorch's headers take many seconds to parse in every translation unit that reaches them,
    and only the tensor module links libtorch: only its own .cpp files include them, never a
    header or another folder, and those files include the tensor and each operator they call by
    its own header (ATen/ops/)."""
    problems = []
    for base in ('src', 'tests'):
        for dirpath, _, names in os.walk(os.path.join(root, base)):
            for name in sorted(names):
                if not name.endswith(('.h', '.hpp', '.cpp')):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                if rel.startswith('src/platform/ml/tensors/') and name.endswith('.cpp'):
                    m = TORCH_UMBRELLA.search(text)
                    if m:
                        line = text.count('\n', 0, m.start()) + 1
                        problems.append(f'{rel}:{line}: <{m.group(1)}> declares every operator of '
                                        'libtorch; include ATen/core/Tensor.h, '
                                        'ATen/TensorOperators.h and ATen/ops/<operator>.h')
                    continue
                m = TORCH_INCLUDE.search(text)
                if m:
                    line = text.count('\n', 0, m.start()) + 1
                    problems.append(f'{rel}:{line}: libtorch is included outside the tensor '
                                    "module's .cpp files (src/platform/ml/tensors/); keep it behind "
                                    "the module's table (platform/ml/TensorModule.h)")
    return problems


PROJECT_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def reached_headers(root, rel, memo):
    """The project headers a file includes, directly or through other project headers."""
    if rel in memo:
        return memo[rel]
    memo[rel] = set()
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        text = f.read()
    reached = set()
    for name in PROJECT_INCLUDE.findall(text):
        for base in ('src', 'tests'):
            header = base + '/' + name
            if os.path.isfile(os.path.join(root, header)):
                reached.add(header)
                reached |= reached_headers(root, header, memo)
                break
    memo[rel] = reached
    return reached


def header_clashes(root, unit, files, findings, memo, declared):
    """A file-local name (a helper, a type, an alias) that a header also declares, where another
    file of the library reaches that header: in one batch the name becomes ambiguous."""
    problems = []
    reach = {rel: reached_headers(root, rel, memo) for rel in files}
    for rel in files:
        for f in findings[rel]:
            if f.kind not in ('internal', 'alias'):
                continue
            name = f.name.split(' = ', 1)[0]
            scope = '::'.join(part for part in f.scope.split('::') if part != '(anonymous)')
            for other in files:
                if other == rel:
                    continue
                for header in sorted(reach[other] - reach[rel]):
                    if header not in declared:
                        declared[header] = [d for d in scan(os.path.join(root, header), header)
                                            if d.kind in ('declared', 'declared alias', 'type',
                                                          'public')]
                    # Two aliases of one name for one type may meet.
                    hits = [d for d in declared[header] if d.scope == scope and
                            d.name.split(' = ', 1)[0] == name and
                            not (f.kind == 'alias' and d.name == f.name)]
                    if hits:
                        problems.append(f'{unit}: file-local name "{name}" ({rel}:{f.line}) is also '
                                        f'declared by {header}:{hits[0].line}, which {other} '
                                        'includes; use that one or give the file\'s own a name of '
                                        'its own')
                        break
                else:
                    continue
                break
    return problems


def check(root):
    problems = room_problems(root) + torch_problems(root)
    memo, declared = {}, {}
    for unit, files in units(root):
        internal = defaultdict(set)      # name -> files
        types = defaultdict(list)        # (namespace, name) -> findings
        aliases = defaultdict(set)       # name -> (aliased type, file, line)
        public = defaultdict(set)        # free functions the files define for others: name -> files
        declared_names = defaultdict(set)  # names file-scope using-declarations bring in -> places
        findings = {rel: scan(os.path.join(root, rel), rel) for rel in files}
        problems += header_clashes(root, unit, files, findings, memo, declared)
        for rel in files:
            for f in findings[rel]:
                if f.kind == 'using' and re.match(r'using (typename )?[\w:]*::\w+$', f.name):
                    declared_names[f.name.rsplit('::', 1)[1]].add((f.path, f.line))
                if f.kind == 'alias':
                    name, target = f.name.split(' = ', 1)
                    aliases[name].add((target, f.path, f.line))
                elif f.kind == 'using' and unit.startswith('src/'):
                    problems.append(f'{f.path}:{f.line}: file-scope "{f.name}" reaches into the '
                                    'next files of its batch; qualify the names or move it into a '
                                    'function')
                elif f.kind == 'internal':
                    internal[f.name].add((f.path, f.line))
                elif f.kind == 'public':
                    public[f.name].add((f.path, f.line))
                elif f.kind == 'type':
                    types[(f.scope, f.name)].append(f)
        for name, places in sorted(internal.items()):
            owners = sorted({path for path, _ in places})
            if len(owners) > 1:
                where = ', '.join(f'{p}:{l}' for p, l in sorted(places))
                problems.append(f'{unit}: file-local name "{name}" is defined in {len(owners)} files '
                                f'of one library ({where}); give each its own name')
        for name, places in sorted(internal.items()):
            owners = {path for path, _ in places}
            others = sorted((p, l) for p, l in public.get(name, ()) if p not in owners)
            if others:
                where = ', '.join(f'{p}:{l}' for p, l in sorted(places) + others)
                problems.append(f'{unit}: file-local name "{name}" is also a function another file '
                                f'of the library defines ({where}); give the helper its own name')
        # The batch's anonymous namespaces are one: a partner's `using ns::name;` makes the file's
        # own helper of that name an overload, and a call may quietly reach the other one.
        for name, places in sorted(internal.items()):
            owners = {path for path, _ in places}
            others = sorted((p, l) for p, l in declared_names.get(name, ()) if p not in owners)
            if others:
                where = ', '.join(f'{p}:{l}' for p, l in sorted(places) + others)
                problems.append(f'{unit}: file-local name "{name}" is also brought in by another '
                                f'file\'s using-declaration ({where}); give the helper its own name')
        for name, places in sorted(aliases.items()):
            if len({target for target, _, _ in places}) > 1:
                where = ', '.join(f'{p}:{l}' for _, p, l in sorted(places, key=lambda x: x[1:]))
                problems.append(f'{unit}: file-local alias "{name}" names different types in one '
                                f'library ({where}); give each its own name')
        for (scope, name), defs in sorted(types.items()):
            if len({d.path for d in defs}) > 1:
                where = ', '.join(f'{d.path}:{d.line}' for d in defs)
                problems.append(f'{unit}: type "{scope}::{name}" is defined in more than one file '
                                f'({where})')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f'source check: {len(problems)} problem(s)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
