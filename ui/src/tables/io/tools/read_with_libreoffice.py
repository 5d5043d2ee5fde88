# Usage: read_with_libreoffice.py fixture.xlsx expected.json
# Converts every sheet of the package to CSV with LibreOffice Calc and
# writes what it read: each sheet's name and its rows of cell texts.
import csv, json, os, re, shutil, subprocess, sys, tempfile, zipfile

source, target = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix='xlsx-reading-')
try:
    # Sheet order and names as the package gives them; LibreOffice names each CSV after its sheet.
    with zipfile.ZipFile(source) as z:
        book = z.read('xl/workbook.xml').decode('utf-8')
    names = [re.sub(r'&(amp|lt|gt|quot|apos);', lambda m: {'amp': '&', 'lt': '<', 'gt': '>', 'quot': '"', 'apos': "'"}[m[1]], n)
             for n in re.findall(r'<sheet name="([^"]*)"', book)]
    shutil.copy(source, os.path.join(work, 'fixture.xlsx'))
    out = os.path.join(work, 'out')
    os.makedirs(out)
    subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
                    '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1',
                    '--outdir', out, os.path.join(work, 'fixture.xlsx')], check=True, capture_output=True)
    made = sorted(os.listdir(out))
    sheets = []
    for name in names:
        path = os.path.join(out, 'fixture-' + name + '.csv')
        if not os.path.exists(path):
            sys.exit('LibreOffice wrote no CSV for sheet %r (it wrote %r)' % (name, made))
        with open(path, encoding='utf-8', newline='') as f:
            sheets.append({'name': name, 'rows': list(csv.reader(f))})
    version = subprocess.run(['soffice', '--version'], capture_output=True, text=True).stdout.strip()
    # One line per row, so a change shows as the rows it touched.
    text = lambda v: json.dumps(v, ensure_ascii=False)
    blocks = ['  {"name": %s, "rows": [\n%s\n  ]}' % (text(s['name']), ',\n'.join('    ' + text(r) for r in s['rows'])) for s in sheets]
    with open(target, 'w', encoding='utf-8') as f:
        f.write('{"reader": %s, "sheets": [\n%s\n]}\n' % (text(version), ',\n'.join(blocks)))
finally:
    shutil.rmtree(work, ignore_errors=True)
