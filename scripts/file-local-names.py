#!/usr/bin/env python3
"""Refuses a file-local name defined in two .cpp files of one target.

The unity build (cmake/CelloriaUnity.cmake) compiles the .cpp files of a target in batches, so two files of one
target that define the same file-local name fail to compile as soon as a batch takes both. This reads each
target's source list from the CMakeLists.txt files (celloria_subsystem, add_library, add_executable,
target_sources, celloria_add_test, celloria_add_bench) and, in each .cpp file, the names defined at namespace
scope with internal linkage: everything in an anonymous namespace, static functions and variables, and const or
constexpr variables. A name counts once per enclosing named namespace; overloads count as one name (an
overload pair is one changed signature away from a redefinition), except the overload sets by design
(OVERLOAD_SETS), which count one name per first parameter. Prints each name with both places and exits
1 when any name is defined twice in one target.
    scripts/file-local-names.py [repository root]
"""
import os
import re
import sys

SOURCE = re.compile(r"\.(cpp|cc|cxx)$")
TARGET_COMMANDS = {
    "celloria_subsystem": "celloria_",
    "add_library": "",
    "add_executable": "",
    "target_sources": "",
    "celloria_add_test": "",
    "celloria_add_bench": "",
}


def cmake_commands(text):
    """Yields (command, [arguments]) of a CMakeLists.txt, comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield match.group(1), text[match.end() : i - 1].split()


def target_sources(root):
    """Maps each target to the .cpp files of its source lists (paths relative to the root)."""
    targets = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for command, args in cmake_commands(text):
            if command not in TARGET_COMMANDS or not args or "$" in args[0]:
                continue
            target = TARGET_COMMANDS[command] + args[0]
            for arg in args[1:]:
                if "$" not in arg and SOURCE.search(arg):
                    path = os.path.relpath(os.path.normpath(os.path.join(folder, arg)), root)
                    targets.setdefault(target, [])
                    if path not in targets[target]:
                        targets[target].append(path)
    return targets


TOKEN = re.compile(
    r"""(?P<skip>//[^\n]*|/\*.*?\*/|^[ \t]*\#(?:\\\n|[^\n])*)
      | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
      | (?P<string>"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
      | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
      | (?P<number>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*)
      | (?P<punct>::|\[\[|\]\]|.)""",
    re.S | re.M | re.X,
)


def tokens(text):
    """The file's tokens with their line numbers: comments and preprocessor lines dropped, literals as 'L'."""
    line = 1
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        value = m.group(0)
        if kind in ("raw", "string", "number"):
            out.append(("L", line))
        elif kind == "word":
            out.append((value, line))
        elif kind == "punct" and not value.isspace():
            out.append((value, line))
        line += value.count("\n")
    return out


def skip_balanced(toks, i):
    """toks[i] opens a bracket; returns the index after its match."""
    pairs = {"(": ")", "[": "]", "{": "}", "[[": "]]"}
    close = pairs[toks[i][0]]
    opener = toks[i][0]
    depth = 0
    while i < len(toks):
        t = toks[i][0]
        if t == opener:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def skip_angles(toks, i):
    """toks[i] is '<' of a template header or argument list; returns the index after its '>'."""
    depth = 0
    while i < len(toks):
        t = toks[i][0]
        if t in "([{":
            i = skip_balanced(toks, i)
            continue
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
            if depth == 0:
                return i + 1
        elif t in (";", "}"):
            return i
        i += 1
    return i


KEYWORDS = {"const", "constexpr", "static", "inline", "extern", "thread_local", "volatile", "mutable", "typename",
            "unsigned", "signed", "long", "short", "int", "char", "bool", "float", "double", "void", "auto",
            "consteval", "constinit", "decltype", "alignas", "L"}
# Names that are overload sets by design (GoogleTest's printer hook): one per parameter type.
OVERLOAD_SETS = {"PrintTo"}
MACRO = re.compile(r"[A-Z][A-Z0-9_]*")
WORD = re.compile(r"[A-Za-z_]\w*")


def declarations(toks):
    """Splits the tokens of a file into namespace-scope declarations.

    Yields ("open", name or None or "") for the opening of a namespace (None: anonymous; "": a linkage block),
    ("close", None) for its end, and ("decl", head) for every other declaration, head being its tokens up to
    the ';' or the first '{', and whether a '{' followed (a function's body, a class's members and braced
    initialisers are skipped).
    """
    i, n = 0, len(toks)
    while i < n:
        t = toks[i][0]
        if t == "}":
            yield "close", None
            i += 1
            continue
        if t == ";":
            i += 1
            continue
        if t == "namespace" or (t == "inline" and i + 1 < n and toks[i + 1][0] == "namespace"):
            j = i + 1 if t == "namespace" else i + 2
            names = []
            while j < n and toks[j][0] not in ("{", ";", "="):
                if toks[j][0] not in ("::", "inline"):
                    names.append(toks[j][0])
                j += 1
            if j < n and toks[j][0] == "{":
                yield "open", "::".join(names) if names else None
                i = j + 1
                continue
            while j < n and toks[j][0] != ";":
                j += 1
            i = j + 1
            continue
        if t == "extern" and i + 2 < n and toks[i + 1][0] == "L" and toks[i + 2][0] == "{":
            yield "open", ""
            i += 3
            continue
        # A macro invocation standing alone (IMPLEMENT_SERIAL(...), with no ';' after it).
        if MACRO.fullmatch(t) and i + 1 < n and toks[i + 1][0] == "(":
            j = skip_balanced(toks, i + 1)
            if j >= n or toks[j][0] not in ("{", ";"):
                i = j
                continue
        j = i
        head = None
        while j < n:
            w = toks[j][0]
            if w in (";", "}"):
                break
            if w in ("(", "[", "[["):
                j = skip_balanced(toks, j)
                continue
            if w == "{":
                if head is None:
                    head = toks[i:j]
                words = [x for x, _ in head]
                k = skip_angles(head, 1) if words[:2] == ["template", "<"] else 0
                is_type = any(x in ("class", "struct", "union", "enum") for x in words[k : first_of(words, "(=")])
                is_function = not is_type and "(" in words and first_of(words, "(") < first_of(words, "=")
                j = skip_balanced(toks, j)
                if is_function:
                    break
                continue
            j += 1
        body = head is not None
        if head is None:
            head = toks[i:j]
        yield "decl", (head, body)
        i = j + 1 if j < n and toks[j][0] == ";" else j


def first_of(words, marks):
    for k, w in enumerate(words):
        if w in marks:
            return k
    return len(words)


def declared_name(head):
    """The name a declaration defines: (name, line, index in head), or None."""
    i, n = 0, len(head)
    last = None
    while i < n:
        t = head[i][0]
        if t == "[[":
            i = skip_balanced(head, i)
            continue
        if t == "template" and i + 1 < n and head[i + 1][0] == "<":
            i = skip_angles(head, i + 1)
            continue
        if t == "<" and last is not None:
            i = skip_angles(head, i)
            continue
        if t == "operator":
            return None  # operators are looked up by their operands
        if t in ("(", "=", "{", "[", ";", ",", ":"):
            if last is None:
                return None
            if t == "(" and MACRO.fullmatch(last[0]) and last[2] == i - 1:
                return None  # a macro invocation (TEST, INSTANTIATE_TEST_SUITE_P)
            return None if last[3] else last[:3]
        if WORD.fullmatch(t) and t not in KEYWORDS:
            if i > 0 and head[i - 1][0] == "::" and last is not None and last[2] == i - 2:
                last = (t, head[i][1], i, True)  # qualified: a member, or a name declared elsewhere
                i += 1
                continue
            last = (t, head[i][1], i, False)
        i += 1
    return None


def file_local_names(path):
    """Yields (qualified name, line) for each name path defines at namespace scope with internal linkage."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = tokens(f.read())
    stack = []
    for kind, value in declarations(toks):
        if kind == "open":
            stack.append(value)
            continue
        if kind == "close":
            if stack:
                stack.pop()
            continue
        head, body = value
        words = [w for w, _ in head]
        if not words:
            continue
        anonymous = None in stack
        if words[0] in ("static_assert", "friend", "typedef"):
            continue
        if words[0] == "using":
            if anonymous and len(words) > 2 and words[2] == "=" and WORD.fullmatch(words[1]):
                yield qualified(stack, words[1]), head[1][1]
            continue
        k = skip_angles(head, 1) if words[0] == "template" and len(words) > 1 and words[1] == "<" else 0
        stop = first_of(words, "(={")
        if any(w in ("class", "struct", "union", "enum") for w in words[k:stop]):
            rest = [w for w in words[k:stop] if w not in ("class", "struct", "union", "enum", "final", ":")]
            if body and rest and WORD.fullmatch(rest[0]) and anonymous:
                yield qualified(stack, rest[0]), head[0][1]
            continue
        found = declared_name(head)
        if found is None:
            continue
        name, line, at = found
        before = words[:at]
        is_function = at + 1 < len(words) and words[at + 1] == "("
        const_object = not is_function and "extern" not in before and "inline" not in before and (
            "constexpr" in before or ("const" in before and "*" not in before[before.index("const"):]))
        if anonymous or "static" in before or const_object:
            if name in OVERLOAD_SETS and is_function:
                name += "(" + " ".join(words[at + 2 : at + 2 + first_of(words[at + 2 :], ",)")]) + ")"
            yield qualified(stack, name), line


def qualified(stack, name):
    return "::".join([s for s in stack if s] + [name])


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    os.chdir(root)
    bad = 0
    for target, files in sorted(target_sources(root).items()):
        seen = {}
        for path in files:
            if not os.path.exists(path):
                continue
            for name, line in sorted(set(file_local_names(path)), key=lambda x: x[1]):
                place = "%s:%d" % (path, line)
                if name in seen and seen[name][0] != path:
                    print("%s: the file-local name '%s' is also defined at %s (target %s)"
                          % (place, name, seen[name][1], target))
                    bad = 1
                seen.setdefault(name, (path, place))
    return bad


if __name__ == "__main__":
    sys.exit(main())
