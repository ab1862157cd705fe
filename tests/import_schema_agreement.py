#!/usr/bin/python3
"""The import document's schema against --import itself: the same verdict.

    import_schema_agreement.py --quelm BIN --demo-tool TOOL --schema SCHEMA

Generates documents of every kind on the demo save file (each field of a
game, a roster row and a navigation entry set to values across and beyond
its width, of other types and forms; names, labels, raw bytes; keys that are
no part of a document, games and records named twice, wrong markers and
records), then asks both: the schema (draft 2020-12, Debian's
python3-jsonschema, numbers read exactly as decimals, so that 30.0 is the
integer it denotes and 30.000000000000000001 is not, as --import reads them)
and `quelm --import --dry-run --json`. Every document must get the same
verdict from both, except where a rule that ties values together decides,
which no schema states and the manual lists: a value equal to the stored one
is no change whatever it is; a series or a mission outside the game's
campaign plan, an ace status without a label in its campaign, a navigation
type or status of an entry after the table's end marker; a label or "empty"
that is not what the patched save gives; a change to an empty slot; raw
bytes, which --check then judges. Prints the counts and each unexplained
disagreement; ends with 1 when there is one. Run with the system's python3.
"""

import argparse
import decimal
import json
import os
import subprocess
import sys
import tempfile

import jsonschema
from jsonschema import Draft202012Validator

# The findings of --check that follow from more than one value.
CROSS_FIELD_FINDINGS = {
    "series-outside-campaign", "mission-outside-series", "ace-status-without-label",
    "nav-type-without-label", "nav-status-without-label",
}
# The mark of a document that sets a navigation entry after the end marker,
# which --check does not read.
AFTER_END = " (after the end)"
# The bad-value errors that follow from more than one value.
CROSS_FIELD_WORDS = ("it follows from the other fields", "is an empty slot", "conflicts with")


def exact_validator(schema):
    """A validator whose numbers are the decimals the text wrote."""
    def is_integer(checker, instance):
        if isinstance(instance, bool):
            return False
        if isinstance(instance, int):
            return True
        return isinstance(instance, decimal.Decimal) and instance == instance.to_integral_value()

    def is_number(checker, instance):
        return not isinstance(instance, bool) and isinstance(instance, (int, decimal.Decimal))

    checker = Draft202012Validator.TYPE_CHECKER.redefine_many(
        {"integer": is_integer, "number": is_number})
    cls = jsonschema.validators.extend(Draft202012Validator, type_checker=checker)
    return cls(schema)


def unique_keys(pairs):
    """An object whose keys are all different, as I-JSON and --import ask."""
    keys = [key for key, _ in pairs]
    if len(set(keys)) != len(keys):
        raise ValueError("a key twice")
    return dict(pairs)


def schema_accepts(validator, text):
    try:
        document = json.loads(text, parse_float=decimal.Decimal, object_pairs_hook=unique_keys)
    except ValueError:
        return False  # not JSON, or a key twice: no document for a schema
    return validator.is_valid(document)


def import_verdict(quelm, folder, text):
    path = os.path.join(folder, "doc.json")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    done = subprocess.run([quelm, "--import", "--dry-run", "--json", "doc.json", "demo.wld"],
                          cwd=folder, capture_output=True, text=True)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    if done.returncode not in (0, 1, 2) or not lines or "result" not in lines[-1]:
        sys.exit("quelm --import ended with %d: %s %s" % (done.returncode, done.stdout[-500:],
                                                          done.stderr[-500:]))
    return done.returncode != 2, lines[-1]["result"], lines[:-1]


def documents(export):
    """(label, JSON text, rule) for every kind of document: the rule that
    ties values together and may decide it ("raw bytes", "after the end"),
    or None."""
    def doc(game):
        return json.dumps({"games": [game]})

    out = []
    # Across every field's width and bounds: each edge and one past it.
    numbers = [-32769, -129, -2, -1, 0, 1, 4, 5, 8, 9, 10, 20, 21, 99, 100, 255, 256, 999, 1000,
               32767]
    forms = ["2.0", "1e1", "-0", "1.5", "2.000000000000000001", "\"7\"", "null", "[]"]
    texts = ["", "Ace", "g name", "x" * 13, "x" * 14, "x" * 17, "x" * 18, "\u00e9t\u00e9",
             "\u20ac", "\u0007", "\u263a"]

    def number_cases(where, key, count):
        values = [str(n) for n in numbers] + forms
        for value in values:
            if count == 1:
                out.append(("%s %s=%s" % (where[0], key, value), where[1](key, value), False))
            else:
                items = ", ".join([value] + ["null"] * (count - 1))
                out.append(("%s %s[0]=%s" % (where[0], key, value),
                            where[1](key, "[" + items + "]"), False))
        if count > 1:
            out.append(("%s %s short" % (where[0], key), where[1](key, "[1]"), False))

    def text_cases(where, key):
        for value in texts:
            out.append(("%s %s=%r" % (where[0], key, value), where[1](key, json.dumps(value)),
                        False))
        out.append(("%s %s=5" % (where[0], key), where[1](key, "5"), False))

    def label_cases(where, key, exported, count):
        for value in [None, exported, "Bogus", 5, "Code 12", "NAV 3", "Unknown", "KIA", "MAJ"]:
            given = value if count == 1 else ([value] + [None] * (count - 1))
            out.append(("%s %s=%r" % (where[0], key, value),
                        where[1](key, json.dumps(given)), False))

    def bytes_cases(where, key, exported):
        size = len(exported) // 2
        changed = ("41" + exported[2:]) if exported[:2] != "41" else ("42" + exported[2:])
        for value in [exported, changed, exported[:-2], "zz" * size, 5]:
            out.append(("%s %s=%s" % (where[0], key, str(value)[:12]),
                        where[1](key, json.dumps(value)), True))

    def walk(where, record, skip):
        for key, value in record.items():
            if key in skip:
                continue
            if key.endswith("Bytes") or key == "bytes":
                bytes_cases(where, key, value)
            elif key.endswith("Label") or key.endswith("Labels"):
                label_cases(where, key, value, len(value) if isinstance(value, list) else 1)
            elif isinstance(value, str):
                text_cases(where, key)
            elif isinstance(value, list):
                number_cases(where, key, len(value))
            else:
                number_cases(where, key, 1)

    for game in (0, 7):  # a game, and an empty slot
        exported = export["games"][game]
        slot_where = ("game %d" % game,
                      lambda key, value, g=game: '{"games": [{"slot": %d, "%s": %s}]}' %
                      (g, key, value))
        walk(slot_where, exported, ("slot", "pilots", "navPoints"))
        out.append(("game %d empty=true" % game, doc({"slot": game, "empty": True}), False))
        out.append(("game %d empty=false" % game, doc({"slot": game, "empty": False}), False))
        if game == 0:  # an empty slot's rows refuse any change, as its own fields do
            for row in (0, 8):
                pilot = exported["pilots"][row]
                where = ("game %d row %d" % (game, row),
                         lambda key, value, g=game, r=row:
                         '{"games": [{"slot": %d, "pilots": [{"row": %d, "%s": %s}]}]}' %
                         (g, r, key, value))
                walk(where, pilot, ("row",))
            last = len(exported["navPoints"]) - 1
            for entry in sorted({0, last + 1}):
                nav = exported["navPoints"][min(entry, last)]
                where = ("game %d entry %d%s" % (game, entry, AFTER_END * (entry > last)),
                         lambda key, value, g=game, e=entry:
                         '{"games": [{"slot": %d, "navPoints": [{"entry": %d, "%s": %s}]}]}' %
                         (g, e, key, value))
                walk(where, nav, ("entry",))

    structure = [
        ("an empty document", "{}"),
        ("no games", '{"games": []}'),
        ("games not an array", '{"games": {}}'),
        ("a game not an object", '{"games": [3]}'),
        ("a game without slot", '{"games": [{"victory": 3}]}'),
        ("slot 8", '{"games": [{"slot": 8}]}'),
        ("slot -1", '{"games": [{"slot": -1}]}'),
        ("slot 2.0", '{"games": [{"slot": 2.0, "victory": 3}]}'),
        ("slot \"0\"", '{"games": [{"slot": "0"}]}'),
        ("a slot twice", '{"games": [{"slot": 1}, {"slot": 1}]}'),
        ("two slots", '{"games": [{"slot": 1, "victory": 3}, {"slot": 0, "victory": 4}]}'),
        ("a row twice", '{"games": [{"slot": 0, "pilots": [{"row": 2}, {"row": 2}]}]}'),
        ("row 9", '{"games": [{"slot": 0, "pilots": [{"row": 9}]}]}'),
        ("a row without row", '{"games": [{"slot": 0, "pilots": [{"kills": 3}]}]}'),
        ("pilots not an array", '{"games": [{"slot": 0, "pilots": {}}]}'),
        ("an entry twice", '{"games": [{"slot": 0, "navPoints": [{"entry": 1}, {"entry": 1}]}]}'),
        ("entry 16", '{"games": [{"slot": 0, "navPoints": [{"entry": 16}]}]}'),
        ("a key at the top", '{"games": [], "extra": 1}'),
        ("a key of a game", '{"games": [{"slot": 0, "medals": 3}]}'),
        ("a key of a row", '{"games": [{"slot": 0, "pilots": [{"row": 0, "age": 3}]}]}'),
        ("a key of an entry", '{"games": [{"slot": 0, "navPoints": [{"entry": 0, "w": 3}]}]}'),
        ("the format", '{"format": "quelm-save", "games": []}'),
        ("another format", '{"format": "other", "games": []}'),
        ("version 1", '{"version": 1}'),
        ("version 1.0", '{"version": 1.0}'),
        ("version 2", '{"version": 2}'),
        ("not an object", '[]'),
        ("not JSON", '{"games": ['),
        ("a key twice", '{"games": [{"slot": 1, "slot": 0}]}'),
    ]
    for label, text in structure:
        out.append((label, text, False))
    source = export["source"]
    for label, record in [
            ("the source", source),
            ("the source without its name", {"length": source["length"],
                                             "sha256": source["sha256"]}),
            ("a source of other bytes", dict(source, sha256="0" * 64)),
            ("a source of another file", dict(source, name="other.wld", sha256="0" * 64)),
            ("a source too long", dict(source, length=2 ** 21, sha256="0" * 64)),
            ("a source with a bad digest", dict(source, sha256="xyz")),
            ("a source without its digest", {"length": 1}),
            ("a source with a key more", dict(source, extra=1)),
            ("a source of a negative length", dict(source, length=-1))]:
        out.append((label, json.dumps({"source": record, "games": []}), False))
    whole = dict(export)
    out.append(("the whole export", json.dumps(whole), False))
    return out


def explained(label, accepts_schema, import_result, errors, raw_bytes):
    """Whether a rule that ties values together decides the disagreement."""
    if accepts_schema:  # --import refused what the schema takes
        if raw_bytes:
            return True
        for error in errors:
            code = error.get("code")
            if code == "new-finding" and error.get("finding") in CROSS_FIELD_FINDINGS:
                continue
            if code == "bad-value" and any(w in error.get("message", "")
                                           for w in CROSS_FIELD_WORDS):
                continue
            if code in ("stale-export", "other-file", "note"):
                continue
            return False
        return True
    # --import took what the schema refuses: only a value that is no change,
    # or one in an entry after the end marker, which --check does not read.
    return import_result == "no-change" or AFTER_END in label


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quelm", required=True)
    parser.add_argument("--demo-tool", required=True)
    parser.add_argument("--schema", required=True)
    args = parser.parse_args()
    with open(args.schema, encoding="utf-8") as source:
        schema = json.load(source)
    Draft202012Validator.check_schema(schema)
    validator = exact_validator(schema)
    quelm = os.path.abspath(args.quelm)
    with tempfile.TemporaryDirectory(prefix="quelm-schema.") as folder:
        subprocess.run([args.demo_tool, os.path.join(folder, "demo.wld")], check=True,
                       stdout=subprocess.DEVNULL)
        export = json.loads(subprocess.run([quelm, "--export", "demo.wld"], cwd=folder,
                                           check=True, capture_output=True, text=True).stdout)
        taken = refused = cross = 0
        wrong = []
        for label, text, raw_bytes in documents(export):
            by_schema = schema_accepts(validator, text)
            by_import, result, errors = import_verdict(quelm, folder, text)
            if by_schema == by_import:
                taken += by_import
                refused += not by_import
            elif explained(label, by_schema, result, errors, raw_bytes):
                cross += 1
            else:
                first = errors[0] if errors else {"result": result}
                wrong.append("%s: the schema %s it, --import %s it (%s)" % (
                    label, "takes" if by_schema else "refuses",
                    "takes" if by_import else "refuses", json.dumps(first)[:200]))
    for line in wrong:
        print("DISAGREE: " + line)
    print("import schema and --import: %d documents both take and %d both refuse, %d differ "
          "by a rule that ties values together, %d disagree" % (taken, refused, cross, len(wrong)))
    # Both verdicts must be well represented, or the documents test little.
    return 1 if wrong or taken < 200 or refused < 200 else 0


if __name__ == "__main__":
    sys.exit(main())
