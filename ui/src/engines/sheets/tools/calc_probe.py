# Usage: probe.py cases.json out.json
# cases: [{"cells": {"A1": "..."}, "formula": "=...", "sheet2": {...}?}]
import json, sys, zipfile, re, subprocess, os, csv, shutil, datetime, tempfile
from xml.sax.saxutils import escape
cases = json.load(open(sys.argv[1]))
NUM = re.compile(r'^[+-]?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?$')
DATE = re.compile(r'^(\d{4})-(\d{2})-(\d{2})$')
def col_index(letters):
    v = 0
    for ch in letters: v = v*26 + ord(ch)-64
    return v-1
def cell_xml(key, raw):
    raw_s = raw
    t = raw.strip()
    if t.startswith('='):
        return f'<c r="{key}"><f>{escape(t[1:])}</f></c>'
    if t == '': return ''
    if NUM.match(t): return f'<c r="{key}"><v>{t}</v></c>'
    m = DATE.match(t)
    if m:
        serial = (datetime.date(int(m[1]),int(m[2]),int(m[3])) - datetime.date(1899,12,30)).days
        return f'<c r="{key}" s="1"><v>{serial}</v></c>'
    if t.lower() in ('true','false'):
        return f'<c r="{key}" t="b"><v>{1 if t.lower()=="true" else 0}</v></c>'
    return f'<c r="{key}" t="inlineStr"><is><t xml:space="preserve">{escape(raw_s)}</t></is></c>'
def sheet_xml(cells):
    rows = {}
    for key, raw in cells.items():
        m = re.match(r'^([A-Z]+)(\d+)$', key)
        rows.setdefault(int(m[2]), []).append((col_index(m[1]), key, raw))
    out = ['<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    for r in sorted(rows):
        out.append(f'<row r="{r}">' + ''.join(cell_xml(k, raw) for _, k, raw in sorted(rows[r])) + '</row>')
    out.append('</sheetData></worksheet>')
    return ''.join(out)
sheets = []
for i, c in enumerate(cases):
    cells = dict(c.get('cells', {})); cells['Z99'] = c['formula']
    sheets.append((f'c{i}', cells))
extra = {}
for c in cases:
    for name, cells in c.get('sheets', {}).items(): extra.setdefault(name, {}).update(cells)
for name, cells in extra.items(): sheets.append((name, cells))
work = tempfile.mkdtemp(prefix='calc-probe-')
path = os.path.join(work, 'probe.xlsx')
with zipfile.ZipFile(path, 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' + ''.join(f'<Override PartName="/xl/worksheets/sheet{i+1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' for i in range(len(sheets))) + '</Types>')
    z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>' + ''.join(f'<sheet name="{n}" sheetId="{i+1}" r:id="rId{i+1}"/>' for i, (n, _) in enumerate(sheets)) + '</sheets><calcPr fullCalcOnLoad="1"/></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + ''.join(f'<Relationship Id="rId{i+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{i+1}.xml"/>' for i in range(len(sheets))) + f'<Relationship Id="rId{len(sheets)+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>')
    z.writestr('xl/styles.xml', '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="YYYY-MM-DD"/></numFmts><fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')
    for i, (n, cells) in enumerate(sheets):
        z.writestr(f'xl/worksheets/sheet{i+1}.xml', sheet_xml(cells))
outdir = os.path.join(work, 'out')
shutil.rmtree(outdir, ignore_errors=True); os.makedirs(outdir)
subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1', '--outdir', outdir, path], check=True, capture_output=True)
results = []
for i, c in enumerate(cases):
    f = os.path.join(outdir, f'probe-c{i}.csv')
    rows = list(csv.reader(open(f, encoding='utf-8')))
    v = rows[98][25] if len(rows) > 98 and len(rows[98]) > 25 else ''
    results.append({'formula': c['formula'], 'cells': c.get('cells', {}), 'calc': v})
json.dump(results, open(sys.argv[2], 'w'), indent=1)
for r in results: print(f"{r['formula']!s:50} {json.dumps(r['cells'])[:60]:60} -> {r['calc']}")
shutil.rmtree(work, ignore_errors=True)
