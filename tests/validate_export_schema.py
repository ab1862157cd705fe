#!/usr/bin/python3
"""Validates JSON documents against the export document's schema.

    validate_export_schema.py SCHEMA [--valid FILE...] [--invalid FILE...]

The schema itself must be a correct draft 2020-12 schema; every file after
--valid must pass it and every file after --invalid must fail it. Prints one
line per file that does otherwise and ends with 1 then, else 0. Run with the
system's python3: jsonschema is Debian's python3-jsonschema.
"""

import json
import sys

from jsonschema import Draft202012Validator


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as source:
        schema = json.load(source)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    expect, wrong, seen = None, 0, 0
    for word in argv[2:]:
        if word in ("--valid", "--invalid"):
            expect = word == "--valid"
            continue
        if expect is None:
            print("validate_export_schema: --valid or --invalid first", file=sys.stderr)
            return 2
        with open(word, encoding="utf-8") as source:
            document = json.load(source)
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        seen += 1
        if expect and errors:
            wrong += 1
            first = errors[0]
            print("%s: rejected at /%s: %s" % (word, "/".join(map(str, first.path)),
                                               first.message[:300]))
        elif not expect and not errors:
            wrong += 1
            print("%s: accepted, though it is not an export document" % word)
    if seen == 0:
        print("validate_export_schema: no documents", file=sys.stderr)
        return 2
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
