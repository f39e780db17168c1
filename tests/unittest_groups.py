"""What the Python tests share with CTest: the groups a test script holds
(one CTest test each, as cmake/unittest_groups.cmake registers them), the
answer to --list, the check that --list names every group, and the exit of
a test that cannot run here.

    import unittest_groups
    unittest_groups.answer_list(__file__)   # first, before any import that may fail
    ...
    unittest_groups.main(__file__, globals())
"""

import ast
import os
import pathlib
import sys
import unittest


def groups(script):
    """Every class of script that derives, there, from unittest.TestCase,
    read from its source, so that nothing in it has to run."""
    cases, found = {"unittest.TestCase", "TestCase"}, []
    for node in ast.parse(pathlib.Path(script).read_text(encoding="utf-8")).body:
        if isinstance(node, ast.ClassDef) and any(ast.unparse(b) in cases for b in node.bases):
            cases.add(node.name)
            found.append(node.name)
    return found


def answer_list(script):
    """With --list as the only argument: prints the groups, one a line, and exits."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(groups(script)))
        sys.exit(0)


def cannot_run(reason):
    """Says why the tests cannot run and exits 77, which CTest counts as a
    skip; under HIRESGEN_REQUIRE_ALL=1, where a skip fails CI, exits 1."""
    if os.environ.get("HIRESGEN_REQUIRE_ALL") == "1":
        print(f"{reason} (HIRESGEN_REQUIRE_ALL=1)")
        sys.exit(1)
    print(reason)
    sys.exit(77)


def main(script, namespace):
    """Runs the group the command line names, once sure that --list names
    every group: one it missed would never be registered, so never run."""
    unlisted = sorted({name for name, value in list(namespace.items())
                       if isinstance(value, type) and issubclass(value, unittest.TestCase)
                       and value is not unittest.TestCase} - set(groups(script)))
    if unlisted:
        print(f"--list does not name {', '.join(unlisted)}: CTest would not run them")
        sys.exit(1)
    unittest.main(module=namespace["__name__"], verbosity=2)
