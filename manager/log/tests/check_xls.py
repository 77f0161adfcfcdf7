#!/usr/bin/python3
"""Checks event-log workbooks with readers that share no code with our writer.

  check_xls.py xlrd <workbook.xls> <expected.json>
  check_xls.py soffice <work folder> <workbook.xls> <expected.json> [<workbook.xls> <expected.json> ...]

expected.json: {"sheets": [{"name": "LOG", "rows": [[8 texts], ...]}, ...],
                "names": {"LOG": [sheet, first row, end row, first column, end column]}}
Prints every difference and exits with 1 when there is one.
"""
import csv
import json
import os
import subprocess
import sys

problems = []


def compare_rows(where, expected, actual):
    if len(expected) != len(actual):
        problems.append("%s: %d rows expected, %d read" % (where, len(expected), len(actual)))
    for i, (e, a) in enumerate(zip(expected, actual)):
        a = list(a) + [""] * (len(e) - len(a))
        if e != a:
            problems.append("%s row %d: expected %r, read %r" % (where, i, e, a))
            if len(problems) > 20:
                return


def check_xlrd(path, expected):
    import xlrd
    book = xlrd.open_workbook(path)
    names = [s["name"] for s in expected["sheets"]]
    if book.sheet_names() != names:
        problems.append("sheets %r, expected %r" % (book.sheet_names(), names))
        return
    for index, sheet in enumerate(expected["sheets"]):
        s = book.sheet_by_index(index)
        rows = []
        for r in range(s.nrows):
            for c in range(s.ncols):
                if s.cell_type(r, c) not in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_EMPTY):
                    problems.append("%s!%d,%d is not text" % (sheet["name"], r, c))
            rows.append([str(v) for v in s.row_values(r)])
        compare_rows("xlrd " + sheet["name"], sheet["rows"], rows)
    for name, area in expected.get("names", {}).items():
        found = [n for n in book.name_obj_list if n.name == name]
        if not found:
            problems.append("no defined name %r" % name)
            continue
        sheet, rlo, rhi, clo, chi = found[0].area2d()
        if [sheet.number, rlo, rhi, clo, chi] != area:
            problems.append("name %r covers %r, expected %r" % (name, [sheet.number, rlo, rhi, clo, chi], area))


def check_soffice(work, pairs):
    out = os.path.join(work, "csv")
    profile = "file://" + os.path.join(work, "profile")
    # All sheets, UTF-8, comma separated, each into <name>-<sheet>.csv.
    csv_filter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    files = [p for p, _ in pairs]
    result = subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                             csv_filter, "--outdir", out] + files, capture_output=True, text=True, timeout=240)
    if result.returncode != 0:
        problems.append("soffice failed: " + result.stderr)
        return
    for path, expected in pairs:
        base = os.path.splitext(os.path.basename(path))[0]
        for sheet in expected["sheets"]:
            name = os.path.join(out, "%s-%s.csv" % (base, sheet["name"]))
            if not os.path.exists(name):
                problems.append("LibreOffice wrote no %s" % name)
                continue
            with open(name, newline="", encoding="utf-8") as f:
                rows = list(csv.reader(f))
            compare_rows("LibreOffice " + base + " " + sheet["name"], sheet["rows"], rows)


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


if sys.argv[1] == "xlrd":
    check_xlrd(sys.argv[2], load(sys.argv[3]))
else:
    args = sys.argv[3:]
    check_soffice(sys.argv[2], [(args[i], load(args[i + 1])) for i in range(0, len(args), 2)])
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
