"""Prints an .xls workbook as xlrd reads it, as JSON: each sheet's name,
size and rows (all of them, or the first N and the last with --rows N)."""
import json
import sys

import xlrd


def cell(book, c):
    if c.ctype == xlrd.XL_CELL_DATE:
        return {"type": "date", "value": list(xlrd.xldate_as_tuple(c.value, book.datemode))}
    kind = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
            xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_BLANK: "empty"}.get(c.ctype, str(c.ctype))
    return {"type": kind, "value": c.value}


def main():
    path = sys.argv[1]
    limit = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--rows" else None
    book = xlrd.open_workbook(path)
    sheets = []
    for sh in book.sheets():
        wanted = range(sh.nrows)
        if limit is not None and sh.nrows > limit:
            wanted = list(range(limit)) + [sh.nrows - 1]
        rows = [[cell(book, c) for c in sh.row(r)] for r in wanted]
        sheets.append({"name": sh.name, "rows": sh.nrows, "columns": sh.ncols, "cells": rows})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


main()
