#!/usr/bin/env python3
"""The library's one naming scheme for internal names (docs/internals.md,
"Names"), computed from the tree as it stands and, with --apply, applied.

What it renames: every name that a private header under parser/ declares at
namespace scope (functions, variables, constants, enumerators, types), and
every other name with external linkage in the library's objects (read with
nm from a build tree when one is there), unless the name is public (declared
by include/*.h in an exported family of parser/cliparse.map, or one of the
node operations the header's PARSER_DECLARE_NODE_OPS declares) or the
override file keeps it.  The new name follows the folder of the header (or
object) that defines it:
  functions, variables  <folder>_name; a borrowed parser_ is replaced by the
                        folder's prefix, any other family word (tty_, help_,
                        list_, ...) stays after it
  constants kName       k<Folder>Name
  types                 CamelCase, beginning with <Folder>
  a namespace named after the folder is dissolved: its names take the prefix
File-local types in a snake_case name get the CamelCase one (no prefix).

The map (old new, with where each name is declared) goes to
scripts/rename_internal.map; scripts/rename_internal.overrides decides odd
cases ("old new" or "old keep").  --apply rewrites the library, the tests,
the benchmarks and the fuzz targets that reach the private headers:
whole identifiers only, never inside string or character literals nor in
include/, comments only where the name is unmistakably one (an underscore or
an inner capital, or followed by "(" or in backticks), and the backticked
names of docs/*.md; then clang-format on the files it changed.  It also
turns on the checks that hold the scheme afterwards (parser/.clang-tidy's
identifier naming, scripts/check-names.py).

  scripts/rename_internal.py [--build DIR] [--apply] [--map FILE]
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
FOLDERS = ['base', 'engine', 'nodes', 'help', 'editor', 'check', 'pager',
           'session']
SOURCE_EXT = ('.c', '.h', '.cpp', '.cpp.in', '.def')
# Where the rewrite reaches: the library and its own programs.  The grammar
# tools' golden outputs and the fuzz inputs are data.
SCOPE_DIRS = ['parser', 'tests', 'bench', 'fuzz']
SKIP_DIRS = ['tests/grammar/golden', 'fuzz/corpus', 'fuzz/findings']
# The maintainer's documents (the client's book names no internal name).
DOCS = ['docs/internals.md', 'bench/README.md']

KEYWORDS = set('''alignas alignof asm auto bool break case catch char char16_t
char32_t class const constexpr const_cast continue decltype default delete do
double dynamic_cast else enum explicit export extern false float for friend
goto if inline int long mutable namespace new noexcept nullptr operator
private protected public register reinterpret_cast return short signed sizeof
static static_assert static_cast struct switch template this thread_local throw
true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while __thread __attribute__ size_t uint8_t uint16_t uint32_t uint64_t
int8_t int16_t int32_t int64_t'''.split())

TOKEN_RE = re.compile(r'''
  (?P<pp>^[ \t]*\#(?:[^\n\\]|\\.)*)
| (?P<lcom>//[^\n]*)
| (?P<bcom>/\*.*?\*/)
| (?P<raw>R"(?P<delim>[^(\s"]*)\(.*?\)(?P=delim)")
| (?P<str>"(?:\\.|[^"\\\n])*")
| (?P<chr>'(?:\\.|[^'\\\n])*')
| (?P<num>\.?[0-9](?:[eEpP][+-]|[\w.])*)
| (?P<id>[A-Za-z_][A-Za-z0-9_]*)
| (?P<ws>\s+)
| (?P<op>::|->|.)
''', re.S | re.X | re.M)


def lex(text):
    """(kind, text, start) for every token; kinds as in TOKEN_RE."""
    for m in TOKEN_RE.finditer(text):
        yield m.lastgroup if m.lastgroup != 'delim' else 'raw', m.group(), m.start()


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return f.read()


def camel(folder):
    return folder[0].upper() + folder[1:]


def folder_of(path):
    m = re.match(r'parser/([a-z_]+)/', path)
    return m.group(1) if m and m.group(1) in FOLDERS else None


def tree_files():
    out = []
    for top in SCOPE_DIRS:
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, top)):
            rel = os.path.relpath(dirpath, ROOT)
            dirs[:] = sorted(d for d in dirs
                             if os.path.join(rel, d) not in SKIP_DIRS)
            out += [os.path.join(rel, f) for f in sorted(files)
                    if f.endswith(SOURCE_EXT)]
    return out


# ---------------------------------------------------------------- public

def public_names():
    """Names of the interface: what include/*.h declares in an exported
    family (the version script's globs), its types and macros, and the node
    operations its PARSER_DECLARE_NODE_OPS lines declare."""
    globs = re.findall(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\*;',
                       read('parser/cliparse.map'), re.M)
    families = tuple(globs) + ('cliparse_',)
    names = set()
    for header in sorted(os.listdir(os.path.join(ROOT, 'include'))):
        if not header.endswith('.h'):
            continue
        text = read('include/' + header)
        for kind, tok, _ in lex(text):
            if kind == 'id' and (tok.startswith(families) or tok.isupper()):
                names.add(tok)
        names.update(re.findall(r'\b(?:struct|union|enum)\s+([A-Za-z_]\w*)', text))
        names.update(re.findall(r'\b([A-Za-z_]\w*_t)\b', text))
        ops = re.findall(r'\b(parser_sub_\w+?_)##\s*type', text)
        for node_type in re.findall(r'^PARSER_DECLARE_NODE_OPS\((\w+)\)', text, re.M):
            names.update(op + node_type for op in ops)
        names.update(re.findall(r'#\s*define\s+(\w+)', text))
    return names


# ---------------------------------------------------------- declarations

class Decl:
    def __init__(self, name, kind, where, folder, namespace=None):
        self.name, self.kind, self.where = name, kind, where
        self.folder, self.namespace = folder, namespace


def code_tokens(text):
    return [t for k, t, _ in lex(text) if k in ('id', 'op', 'num', 'str', 'chr', 'raw')
            and not t.isspace()]


def strip_template(stmt):
    while stmt and stmt[0] == 'template' and len(stmt) > 1 and stmt[1] == '<':
        depth, i = 0, 1
        while i < len(stmt):
            depth += {'<': 1, '>': -1}.get(stmt[i], 0)
            i += 1
            if depth == 0:
                break
        stmt = stmt[i:]
    return stmt


def split_top(stmt, sep):
    parts, cur, depth = [], [], 0
    for t in stmt:
        if t in '([{<':
            depth += 1
        elif t in ')]}>':
            depth -= 1
        if t == sep and depth == 0:
            parts.append(cur)
            cur = []
        else:
            cur.append(t)
    parts.append(cur)
    return parts


def declarator_name(tokens):
    """The name a declarator declares: the last identifier before its
    initialiser, array bound or attributes."""
    name = None
    for t in tokens:
        if t in ('=', '[', '__attribute__', '{'):
            break
        if re.match(r'[A-Za-z_]\w*$', t) and t not in KEYWORDS:
            name = t
    return name


def stmt_decls(stmt, opens_block):
    """(name, kind) declared by one namespace-scope statement."""
    stmt = strip_template(stmt)
    if not stmt:
        return []
    if stmt[0] == 'using':
        if len(stmt) > 2 and stmt[2] == '=':
            return [(stmt[1], 'type')]
        return []
    if stmt[0] == 'typedef':
        return [(declarator_name(stmt[1:]), 'type')] if '(' not in stmt else []
    if stmt[0] == 'static_assert':
        return []
    head = [t for t in stmt if t not in ('extern', 'inline', 'static', 'constexpr')]
    if head and head[0] in ('struct', 'class', 'union', 'enum'):
        rest = head[1:]
        if rest and rest[0] in ('class', 'struct'):
            rest = rest[1:]
        named = rest and re.match(r'[A-Za-z_]\w*$', rest[0])
        if opens_block or len(rest) <= 1 or rest[1] in (':', ';'):
            return [(rest[0], 'type')] if named else []
    # A function: the identifier before the first parameter list, macro
    # arguments and attributes passed over.
    i = 0
    while i < len(stmt):
        t = stmt[i]
        if t == '=':
            break
        if t == '(':
            prev = stmt[i - 1] if i > 0 else ''
            if prev in ('__attribute__', 'alignas', 'decltype') or \
                    (prev.isupper() and len(prev) > 1):
                depth = 0
                while i < len(stmt):
                    depth += {'(': 1, ')': -1}.get(stmt[i], 0)
                    if depth == 0:
                        break
                    i += 1
                i += 1
                continue
            if i >= 2 and stmt[i - 2] == '::':
                return []  # a member defined outside its class
            if re.match(r'[A-Za-z_]\w*$', prev) and prev not in KEYWORDS:
                return [(prev, 'function')]
            return []
        i += 1
    return [(n, 'variable') for n in (declarator_name(d) for d in split_top(stmt, ','))
            if n]


def header_decls(path):
    """Declarations at namespace scope of a header (namespace-qualified)."""
    folder = folder_of(path)
    toks = code_tokens(read(path))
    decls, stack, stmt = [], [], []
    enum_prev = None

    def at_top():
        return all(kind == 'ns' for kind, _ in stack)

    def namespace():
        names = [n for kind, n in stack if kind == 'ns' and n]
        return '::'.join(names) or None

    for t in toks:
        if t == '{':
            kind = 'block'
            if at_top():
                if 'namespace' in stmt:
                    i = stmt.index('namespace')
                    kind = 'ns'
                    name = stmt[i + 1] if i + 1 < len(stmt) else ''
                    stack.append(('ns', name))
                    stmt = []
                    continue
                if stmt[:2] == ['extern', '"C"']:
                    stack.append(('ns', ''))
                    stmt = []
                    continue
                for name, dkind in stmt_decls(stmt, True):
                    decls.append(Decl(name, dkind, path, folder, namespace()))
                s = strip_template(stmt)
                s = [x for x in s if x not in ('extern', 'inline', 'static')]
                if s and s[0] == 'enum' and '(' not in s:
                    # A scoped enum's enumerators go by its name.
                    kind = 'scoped' if s[1:2] in (['class'], ['struct']) else 'enum'
                    enum_prev = '{'
                elif s and s[0] in ('struct', 'class', 'union') and '(' not in s:
                    kind = 'class'
            stack.append((kind, None))
            stmt = []
            continue
        if t == '}':
            if stack:
                stack.pop()
            stmt = []
            continue
        if stack and stack[-1][0] == 'enum' and all(k == 'ns' for k, _ in stack[:-1]):
            if enum_prev in ('{', ',') and re.match(r'[A-Za-z_]\w*$', t):
                decls.append(Decl(t, 'enumerator', path, folder, namespace()))
            enum_prev = t
            continue
        if not at_top():
            continue
        if t == ';':
            for name, dkind in stmt_decls(stmt, False):
                decls.append(Decl(name, dkind, path, folder, namespace()))
            stmt = []
            continue
        stmt.append(t)
    return decls


def local_types(path):
    """Types of a source file whose name is not CamelCase."""
    out = []
    for m in re.finditer(r'^\s*(?:struct|class|union|enum(?:\s+class)?)\s+([a-z_]\w*)\s*[:{]'
                         r'|^\s*using\s+([a-z_]\w*)\s*=', read(path), re.M):
        name = m.group(1) or m.group(2)
        if '_' in name or name.islower():
            out.append(Decl(name, 'type', path, None))
    return out


def object_symbols(build):
    """(folder, name, object) of every external-linkage definition in the
    library's objects of a build tree."""
    objdir = os.path.join(build, 'CMakeFiles', 'cliparse_objects.dir', 'parser')
    out = []
    if not os.path.isdir(objdir):
        return out
    for folder in FOLDERS:
        d = os.path.join(objdir, folder)
        if not os.path.isdir(d):
            continue
        for obj in sorted(os.listdir(d)):
            if not obj.endswith('.o'):
                continue
            path = os.path.join(d, obj)
            lines = subprocess.run(['nm', '--defined-only', '-g', '-C', path],
                                   capture_output=True, text=True,
                                   check=True).stdout.splitlines()
            for line in lines:
                parts = line.split(None, 2)
                if len(parts) == 3:
                    out.append((folder, symbol_name(parts[2]), parts[1], path))
    return out


def symbol_name(demangled):
    """The name a demangled symbol defines: a function's or variable's, or
    the outermost class or namespace of a member."""
    depth, cut = 0, len(demangled)
    for i, c in enumerate(demangled):
        if c in '<(':
            if c == '(' and depth == 0:
                cut = i
                break
            depth += 1
        elif c in '>)':
            depth -= 1
    # Template arguments out, then the last word (a return type before it).
    head, depth = '', 0
    for c in demangled[:cut]:
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif depth == 0:
            head += c
    words = head.split()
    return (words[-1] if words else head).split('::')[0]


# ------------------------------------------------------------------ rules

def new_name(d):
    """The name the scheme gives a declaration, or None when it conforms."""
    name = d.name
    if d.folder is None:  # a file-local type: CamelCase only
        return ''.join(p[:1].upper() + p[1:] for p in name.split('_') if p)
    F, Fc = d.folder + '_', camel(d.folder)
    if re.match(r'k[A-Z]', name):
        return None if name[1:].startswith(Fc) else 'k' + Fc + name[1:]
    if d.kind == 'type' or re.match(r'[A-Z]', name):
        if re.match(r'[A-Z]', name):
            return None if name.startswith(Fc) else Fc + name
        rest = name[len(F):] if name.startswith(F) else name
        return Fc + ''.join(p[:1].upper() + p[1:] for p in rest.split('_') if p)
    if name.startswith(F):
        return None
    if name.startswith('parser_'):
        return F + name[len('parser_'):]
    return F + name


def plain_word(name):
    return re.match(r'[A-Za-z][a-z0-9]*$', name) is not None


# ---------------------------------------------------------------- includes

def includes_of(path, text, known):
    out = []
    for inc in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
        for base in (os.path.dirname(path), 'parser', 'include', 'tests', 'bench', 'fuzz', ''):
            cand = os.path.normpath(os.path.join(base, inc))
            if cand in known:
                out.append(cand)
                break
    return out


def includers(files, texts):
    """For every header, the files that include it, directly or not."""
    known = set(files)
    direct = {f: includes_of(f, texts[f], known) for f in files}
    closure = {}

    def reach(f, seen):
        for h in direct.get(f, []):
            if h not in seen:
                seen.add(h)
                reach(h, seen)
        return seen
    for f in files:
        closure[f] = reach(f, set())
    users = {}
    for f, hs in closure.items():
        for h in hs:
            users.setdefault(h, set()).add(f)
    return users


# ------------------------------------------------------------------- map

def read_overrides(path):
    keep, rename = set(), {}
    if not os.path.exists(path):
        return keep, rename
    for line in open(path, encoding='utf-8'):
        line = line.split('#', 1)[0].split()
        if not line:
            continue
        if len(line) != 2:
            sys.exit('rename_internal: bad override line: %s' % ' '.join(line))
        if line[1] == 'keep':
            keep.add(line[0])
        else:
            rename[line[0]] = line[1]
    return keep, rename


def compute(args):
    files = tree_files()
    texts = {f: read(f) for f in files}
    public = public_names()
    keep, forced = read_overrides(args.overrides)
    users = includers(files, texts)
    headers = [f for f in files if f.startswith('parser/') and f.endswith('.h')]
    decls = []
    for h in headers:
        decls += header_decls(h)
    for f in files:
        if f.startswith('parser/') and f.endswith('.cpp'):
            decls += local_types(f)
    declared = {d.name for d in decls}
    problems = []
    # Names with external linkage that no header declares.
    if args.build and os.path.isdir(args.build):
        for folder, name, kind, obj in object_symbols(args.build):
            if name in declared or name in public or name in ('std', '__gnu_cxx'):
                continue
            if any(d.namespace == name for d in decls):
                continue
            decls.append(Decl(name, 'function' if kind in 'TtWw' else 'variable',
                              os.path.relpath(obj, ROOT), folder))
            declared.add(name)
    elif args.build:
        print('rename_internal: no build tree %s: names with external linkage '
              'that no header declares are not sought' % args.build, file=sys.stderr)

    entries, seen = [], {}
    for d in decls:
        if d.name in public or d.name in seen:
            continue
        seen[d.name] = d
        if d.name in keep:
            entries.append((d, 'keep'))
            continue
        new = forced.get(d.name) or new_name(d)
        if new and new != d.name:
            entries.append((d, new))
    for old in forced:
        if old not in seen:
            problems.append('override of %s: no such internal name' % old)
    # Scopes: the files that can see the declaration.
    scope = {}
    lists = [f for f in files if f.endswith('.def')]
    for d, new in entries:
        if d.where.endswith('.h'):
            s = set(users.get(d.where, set())) | {d.where}
        elif d.where.endswith('.o'):
            s = {f for f in files if f.startswith('parser/' + d.folder + '/')}
            s |= {f for f in files if not f.startswith('parser/') and
                  any(h.startswith('parser/') for h in includes_closure(f, users))}
        else:
            s = {d.where}
        # A list file (.def) is read where it is included: it sees what
        # its includers see.
        for h in lists:
            if s & users.get(h, set()):
                s.add(h)
        scope[d.name] = s
    # Clashes: two names made one, or a new name already in use in scope.
    ids_in = {f: set(t for k, t, _ in lex(texts[f]) if k == 'id') for f in files}
    news = {}
    for d, new in entries:
        if new == 'keep':
            continue
        if new in news:
            problems.append('%s and %s would both be %s' % (news[new], d.name, new))
        news[new] = d.name
        if new in public:
            problems.append('%s -> %s: a public name' % (d.name, new))
        for f in sorted(scope[d.name]):
            if new in ids_in[f] and new not in seen:
                problems.append('%s -> %s: %s already names something in %s'
                                % (d.name, new, new, f))
                break
    return files, texts, entries, scope, problems


def includes_closure(f, users):
    return [h for h, us in users.items() if f in us]


def write_map(path, entries):
    with open(path, 'w', encoding='utf-8') as out:
        out.write('# Internal names and what the naming scheme makes of them\n'
                  '# (docs/internals.md, "Names"), written by\n'
                  '# scripts/rename_internal.py from the tree as it stood:\n'
                  '#   old new   kind   where declared ("keep": the override file keeps it)\n')
        for d, new in sorted(entries, key=lambda e: (e[0].where, e[0].name)):
            out.write('%-40s %-40s %-10s %s\n' % (d.name, new, d.kind, d.where))


# ----------------------------------------------------------------- apply

def rewrite(text, renames, member_names, dissolve, in_comments):
    """The text with the renames applied to its code (and its comments
    where in_comments allows the name), namespaces in `dissolve` removed."""
    out = []
    original = text
    toks = list(lex(text))
    code = [(i, t) for i, (k, t, _) in enumerate(toks) if k not in ('ws', 'lcom', 'bcom', 'pp')]
    prev_code, qualifier, next_code = {}, {}, {}
    for j, (i, t) in enumerate(code):
        next_code[i] = code[j + 1][1] if j + 1 < len(code) else ''
        prev_code[i] = code[j - 1][1] if j else ''
        qualifier[i] = code[j - 2][1] if j > 1 else ''
    # Brace contexts, to tell a class body's member declarations.
    ctx, stmt, ctx_at = [], [], {}
    for i, t in code:
        ctx_at[i] = ctx[-1] if ctx else 'top'
        if t == '{':
            s = [x for x in strip_template(stmt) if x not in ('extern', 'inline', 'static')]
            ctx.append('class' if s and s[0] in ('struct', 'class', 'union') and '(' not in s
                       else 'other')
            stmt = []
        elif t == '}':
            if ctx:
                ctx.pop()
            stmt = []
        elif t == ';':
            stmt = []
        else:
            stmt.append(t)
    skip_to = -1
    for i, (kind, tok, _) in enumerate(toks):
        if i < skip_to:
            continue
        if kind == 'id':
            prev = prev_code.get(i, '')
            if tok in dissolve and i + 1 < len(toks) and toks[i + 1][1] == '::' \
                    and prev != '::':
                skip_to = i + 2
                continue
            new = renames.get(tok)
            # After "::" only a member of a renamed class (its constructor).
            qualified = prev == '::' and not (qualifier.get(i) in renames or
                                               qualifier.get(i) in renames.values() or
                                               qualifier.get(i) in dissolve)
            # A function named by a plain word (find, report) only where it
            # is called or declared: the word may name a local or a member.
            called = next_code.get(i) == '(' or not plain_word(tok) or \
                re.match(r'[A-Z]', tok)
            if new and prev not in ('.', '->') and not qualified and called and \
                    not (tok in member_names and ctx_at.get(i) == 'class'):
                tok = new
        elif kind == 'pp' and not re.match(r'#\s*include', tok):
            # A macro's body (the lists of nodes/*.def) names code too;
            # plain words there may be anything, so only clear names.
            tok = re.sub(r'"[^"\n]*"|\b[A-Za-z_]\w*\b',
                         lambda m: renames.get(m.group(), m.group())
                         if not plain_word(m.group()) else m.group(), tok)
        elif kind in ('lcom', 'bcom'):
            tok = re.sub(r'`[^`\n]*`|\b[A-Za-z_]\w*\b(?:\s*\()?',
                         lambda m: comment_word(m.group(), renames, in_comments, dissolve),
                         tok)
        out.append(tok)
    text = ''.join(out)
    text = '\n'.join(fit_trailing_comments(text.split('\n'), original.split('\n')))
    for ns in dissolve:
        text, n_open = re.subn(r'^namespace %s \{\n\n?' % ns, '', text, flags=re.M)
        text, n_close = re.subn(r'\n?^\}  // namespace %s\n' % ns, '', text, flags=re.M)
        if n_open != n_close:
            sys.exit('rename_internal: unbalanced namespace %s' % ns)
        text = re.sub(r'^using namespace %s;\n' % ns, '', text, flags=re.M)
    return text


def fit_trailing_comments(lines, before, width=80):
    """A comment after code that a longer name pushed past the width moves,
    with the comment lines aligned under it, onto the lines above the code
    (clang-format would otherwise break the code to keep it beside)."""
    kept = set(before)
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r'^(\s*)(\S.*?\S)(\s+)(//.*)$', line)
        if len(line) <= width or line in kept or not m or '"' in m.group(2) or \
                m.group(2).startswith('//'):
            out.append(line)
            i += 1
            continue
        indent, code = m.group(1), m.group(2)
        comment = [m.group(4)]
        i += 1
        # Its continuation: comment lines indented deeper than the code.
        while i < len(lines) and re.match(r'^ {%d,}//' % (len(indent) + 1), lines[i]):
            comment.append(lines[i].strip())
            i += 1
        out += [indent + c for c in comment] + [indent + code]
    return out


def comment_word(word, renames, in_comments, dissolve):
    if word.startswith('`'):
        inner = re.sub(r'\b(?:(%s)::)?([A-Za-z_]\w*)\b' % '|'.join(dissolve or ['\0']),
                       lambda m: renames.get(m.group(2), m.group(2)) if
                       (m.group(2) in renames) else m.group(), word[1:-1])
        return '`' + inner + '`'
    name = word.rstrip('( \t')
    if name in renames and (name in in_comments or word.endswith('(')):
        return renames[name] + word[len(name):]
    return word


def apply(files, texts, entries, scope, args):
    renames_by_file = {}
    dissolve_by_file = {}
    in_comments = set()
    member_names = set()
    for f in files:
        code = [t for k, t, _ in lex(texts[f]) if k in ('id', 'op')]
        member_names.update(t for p, t in zip(code, code[1:]) if p in ('.', '->'))
    for d, new in entries:
        if not new or new == d.name:
            continue
        if not plain_word(d.name):
            in_comments.add(d.name)
        for f in scope[d.name]:
            renames_by_file.setdefault(f, {})[d.name] = new
            if d.namespace and d.namespace == d.folder:
                dissolve_by_file.setdefault(f, set()).add(d.namespace)
    changed = []
    for f in files:
        renames = renames_by_file.get(f)
        if not renames:
            continue
        new = rewrite(texts[f], renames, member_names, dissolve_by_file.get(f, set()),
                      in_comments)
        if new != texts[f]:
            with open(os.path.join(ROOT, f), 'w', encoding='utf-8') as out:
                out.write(new)
            changed.append(f)
    all_renames = {d.name: new for d, new in entries if not plain_word(d.name)}
    for doc in DOCS:
        if not os.path.exists(os.path.join(ROOT, doc)):
            continue
        text = read(doc)
        new = re.sub(r'`[^`\n]+`', lambda m: comment_word(
            m.group(), all_renames, set(), {'check'}), text)
        if new != text:
            with open(os.path.join(ROOT, doc), 'w', encoding='utf-8') as out:
                out.write(new)
            changed.append(doc)
    enforce()
    fmt = [f for f in changed if f.endswith(('.c', '.h', '.cpp'))]
    clang_format = next((c for c in ('clang-format-14', 'clang-format')
                         if subprocess.run(['sh', '-c', 'command -v ' + c],
                                           capture_output=True).returncode == 0), None)
    if fmt and clang_format:
        subprocess.run([clang_format, '-i'] + fmt, cwd=ROOT, check=True)
    print('rename_internal: %d files rewritten' % len(changed))


def enforce():
    """Turns on the checks that hold the scheme once it is applied."""
    tidy = os.path.join(ROOT, 'parser', '.clang-tidy')
    if os.path.exists(tidy):
        text = read('parser/.clang-tidy')
        text = text.replace('-readability-identifier-naming', 'readability-identifier-naming')
        with open(tidy, 'w', encoding='utf-8') as out:
            out.write(text)
    check = os.path.join(ROOT, 'scripts', 'check-names.py')
    if os.path.exists(check):
        text = read('scripts/check-names.py')
        text = re.sub(r'^ENFORCED = False$', 'ENFORCED = True', text, flags=re.M)
        with open(check, 'w', encoding='utf-8') as out:
            out.write(text)


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--build', default=os.path.join(ROOT, 'build-release'),
                   help='build tree whose objects are read with nm')
    p.add_argument('--map', default=os.path.join(ROOT, 'scripts', 'rename_internal.map'))
    p.add_argument('--overrides',
                   default=os.path.join(ROOT, 'scripts', 'rename_internal.overrides'))
    p.add_argument('--apply', action='store_true', help='rewrite the tree')
    args = p.parse_args()
    files, texts, entries, scope, problems = compute(args)
    write_map(args.map, entries)
    entries_renamed = [(d, new) for d, new in entries if new != 'keep']
    renamed = len(entries_renamed)
    kept = len(entries) - renamed
    print('rename_internal: %d names to rename, %d kept by the overrides (%s)'
          % (renamed, kept, os.path.relpath(args.map, ROOT)))
    if problems:
        print('\n'.join('rename_internal: ' + p for p in problems), file=sys.stderr)
        print('rename_internal: decide these in %s' % os.path.relpath(args.overrides, ROOT),
              file=sys.stderr)
        sys.exit(1)
    if args.apply:
        apply(files, texts, entries_renamed, scope, args)


if __name__ == '__main__':
    main()
