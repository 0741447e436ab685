#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/: a few small, hand-picked inputs per fuzz target.
# The files are kept in the repository; run this again only to change them.
set -eu  # no pipefail: head cutting a text short is intended
cd "$(dirname "$0")/corpus"

# field CAPACITY TEXT: one short text field, TEXT given as printf %b escapes (Windows-1252).
field() {
    local capacity=$1 text
    text=$(printf '%b' "$2" | head -c "$capacity" | od -An -v -tx1 | tr -d ' \n')
    local length=$((${#text} / 2))
    printf "\\x$(printf '%02x' "$length")"
    printf '%b' "$2" | head -c "$length"
    head -c $((capacity - length)) /dev/zero
}

# record NUMBER NAME PHONE MORADA NIB NIF FREGUESIA EMAIL
record() {
    field 20 "$1"; field 200 "$2"; field 70 "$3"; field 100 "$4"
    field 70 "$5"; field 70 "$6"; field 100 "$7"; field 100 "$8"
}

# A record whose every length byte says more than its field holds.
overlong() {
    local capacity
    for capacity in 20 200 70 100 70 70 100 100; do
        printf '\xff'
        head -c "$capacity" /dev/zero | tr '\0' 'x'
    done
}

repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }

ana() { record 1 Ana '(   )         ' '' '' '' '' ''; }

mkdir -p record_fuzzer list_load_fuzzer csv_import_fuzzer xlsx_import_fuzzer ods_import_fuzzer \
    find_fuzzer vcf_import_fuzzer xlsx_split_fuzzer

# --- record_fuzzer: one record's bytes
: >record_fuzzer/empty
ana >record_fuzzer/ana.rec
record "$(repeat 25 9)" "$(repeat 230 a)" '(351)912345678' 'Rua do Carmo, n\xba 5' \
    '0035 0000 1234 5678 9012 3' '123456789' 'S\xe3o Vicente' 'ana@example.pt' \
    >record_fuzzer/full.rec
overlong >record_fuzzer/overlong.rec
ana | head -c 30 >record_fuzzer/short.rec
printf 'caf\xe9 \x80 \x81\x8d\x8f\x90\x9d \xff' >record_fuzzer/odd-bytes.rec

# --- list_load_fuzzer: whole data files
: >list_load_fuzzer/empty.dat
ana >list_load_fuzzer/one.dat
ana | head -c 737 >list_load_fuzzer/torn.dat
{ ana; record 2 Bruno '(   )912345678' '' '' '' '' ''; ana | head -c 24; } \
    >list_load_fuzzer/two-and-tail.dat
{
    record 1 'Ana Maria' '(   )         ' '' '' '' 'Lapa' ''
    record 2 'ana' '(   )         ' '' '' '' '' ''
    record 3 '\xc2ngela \xba' '(   )         ' '' '' '' '' ''
    record 4 '\xe2ngela' '(   )         ' '' '' '' '' 'a@b.pt'
} >list_load_fuzzer/names.dat
{ ana; overlong; } >list_load_fuzzer/overlong.dat

# --- find_fuzzer: a length byte and the first text, a length byte and the second text, records
# text TEXT: the length byte and the text (printf %b escapes, Windows-1252).
text() {
    local bytes
    bytes=$(printf '%b' "$1" | od -An -v -tx1 | tr -d ' \n')
    printf "\\x$(printf '%02x' $((${#bytes} / 2)))"
    printf '%b' "$1"
}
{ text 'concei\xe7\xe3o'; text 'CONCEICAO S'; ana
  record 2 'Ana da Concei\xe7\xe3o Sim\xf5es' '(351)912345678' 'Rua 25 de Abril, n\xba 7' \
    'PT50 0007 0000 0012 3456 7890 5' '123456789' 'S\xe3o Vicente' 'ana@sapo.pt'; } \
    >find_fuzzer/accents.bin
{ text '912 345'; text '+351 912 345 678'
  record 3 Rui '(351)912345678' '' '000700000012345678905' '' '' ''; } >find_fuzzer/phone.bin
{ text 'PT50 0007'; text '0007 0000 0012'
  record 4 Eva '(   )         ' '' 'PT50000700000012345678905' '' '' ''; } >find_fuzzer/nib.bin
{ text ''; text 'x'; overlong; } >find_fuzzer/overlong.bin

# --- csv_import_fuzzer: CSV as malvorin-cli import reads it (UTF-8)
header='ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail'
printf '%s\r\n' "$header" >csv_import_fuzzer/header.csv
printf '%s\r\n%b\r\n%b\r\n' "$header" \
    '1,Ana,(   )         ,"Rua do Carmo, n\xc2\xba 5",,,,' \
    '2,"Bruno ""B"" S\xc3\xa1","(351)912345678","linha 1
linha 2",,123456789,S\xc3\xa3o Vicente,\xe2\x82\xac@example.pt' \
    >csv_import_fuzzer/two.csv
printf '\xef\xbb\xbf%s\n%s' "$header" '3,Carla,,,,,,' >csv_import_fuzzer/bom-lf.csv
printf '%s\n%s\n' "$header" "4,$(repeat 230 n),,,,,," >csv_import_fuzzer/long-name.csv
printf '%s\n%b\n' "$header" '5,"Dora"x,,,,,,' >csv_import_fuzzer/bad-quote.csv
printf '%s\n%b\n' "$header" '6,\xc5\x81ukasz,,,,,,' >csv_import_fuzzer/not-ansi.csv
printf '%s\n\n' "$header" >csv_import_fuzzer/empty-line.csv
printf '%s\r\n%b\r\n\r\n' "$header" '8,A\x13na,,,,,,' >csv_import_fuzzer/control-blank-end.csv
printf '\xff\xfeC\0l\0' >csv_import_fuzzer/utf16.csv
printf '%s\r\n%b\r\n' "$(echo "$header" | tr , ';')" \
    '7;Eva;;"Rua 1; 2\xba";"7,00000123456789E+017";123456789,0;Lapa;' >csv_import_fuzzer/semicolon-1252.csv

# --- xlsx_import_fuzzer: small workbooks, their parts stored uncompressed so that mutations
# reach the XML (Debian's Python writes them)
/usr/bin/python3 - <<'PYTHON'
import zipfile
names = ["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"]
rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
        '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
        'officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
        '</Relationships>')
book_rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
             'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
             'openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/'
             'sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/'
             'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
             '</Relationships>')
workbook = ('<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships"><sheets><sheet name="Clientes" sheetId="1" r:id="rId1"/>'
            '</sheets></workbook>')
def inline(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
header = '<row r="1">' + ''.join(inline("ABCDEFGH"[i] + "1", n) for i, n in enumerate(names)) + '</row>'
def sheet(rows):
    return ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main"><sheetData>' + header + rows + '</sheetData></worksheet>')
shared = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
          '2006/main"><si><t>Jo\u00e3o</t></si><si><r><t>Ana </t></r><r><t>Sofia</t></r>'
          '<rPh><t>x</t></rPh></si><si><t>000700000012345678906</t></si></sst>')
def write(name, rows):
    with zipfile.ZipFile("xlsx_import_fuzzer/" + name, "w", zipfile.ZIP_STORED) as z:
        for part, text in [("_rels/.rels", rels), ("xl/workbook.xml", workbook),
                           ("xl/_rels/workbook.xml.rels", book_rels),
                           ("xl/sharedStrings.xml", shared),
                           ("xl/worksheets/sheet1.xml", sheet(rows))]:
            z.writestr(zipfile.ZipInfo(part, date_time=(2026, 1, 1, 0, 0, 0)), text)
write("header.xlsx", "")
write("shared.xlsx", '<row r="2"><c r="A2"><v>1</v></c><c r="B2" t="s"><v>0</v></c>'
      '<c r="E2" t="s"><v>2</v></c></row><row r="3"><c r="B3" t="s"><v>1</v></c>'
      '<c r="F3"><v>123456789</v></c></row>')
write("inline.xlsx", '<row r="2">' + inline("A2", "2") + inline("B2", "Rui_x000D__x005F_x0041_")
      + inline("C2", "(351)912345678") + '</row>')
styles = ('<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/'
          'spreadsheetml/2006/main"><numFmts><numFmt numFmtId="164" formatCode="d-mmm"/>'
          '</numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/>'
          '</cellXfs></styleSheet>')
def write_styled(name, rows):
    with zipfile.ZipFile("xlsx_import_fuzzer/" + name, "w", zipfile.ZIP_STORED) as z:
        for part, text in [("_rels/.rels", rels), ("xl/workbook.xml", workbook),
                           ("xl/_rels/workbook.xml.rels", book_rels.replace(
                               '</Relationships>', '<Relationship Id="rId3" Type="http://'
                               'schemas.openxmlformats.org/officeDocument/2006/relationships/'
                               'styles" Target="styles.xml"/></Relationships>')),
                           ("xl/sharedStrings.xml", shared), ("xl/styles.xml", styles),
                           ("xl/worksheets/sheet1.xml", sheet(rows))]:
            z.writestr(zipfile.ZipInfo(part, date_time=(2026, 1, 1, 0, 0, 0)), text)
write_styled("styles.xlsx", '<row r="2"><c r="B2" s="2"><v>3</v></c><c r="G2" s="1">'
             '<v>46054</v></c></row><row r="3"><c r="B3" t="str"><f>B1</f><v>a_xD83D__xDE00_</v></c>'
             '<c r="C3" t="e"><v>#N/A</v></c><c r="F3"><f>A1</f></c></row>')
write("nested.xlsx", '<row r="2"><c r="B2" t="inlineStr"><is><t>' + '<a>' * 30 + '</a>' * 30
      + '</t></is></c><c r="D2" t="inlineStr"><is><r><t>x</t></r><rPh><t>y</t></rPh></is></c>'
      '</row><x:row xmlns:x="urn:other" r="3"><c r="B3" t="inlineStr"><is><t>z</t></is></c>'
      '</x:row>')
write("damage.xlsx", '<row r="2"><c r="E2"><v>7.00000123456789E+17</v></c></row>'
      '<row r="3"><c r="F3"><v>12345678.5</v></c><c r="G3" t="b"><v>1</v></c></row>')
PYTHON

# --- ods_import_fuzzer: small OpenDocument spreadsheets, their parts stored uncompressed
/usr/bin/python3 - <<'PYTHON'
import zipfile
names = ["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"]
spaces = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"')
def cell(text):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % text
header = '<table:table-row>' + ''.join(cell(n) for n in names) + '</table:table-row>'
def write(name, rows):
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + spaces +
               '><office:body><office:spreadsheet><table:table table:name="Clientes">' + header +
               rows + '</table:table></office:spreadsheet></office:body></office:document-content>')
    with zipfile.ZipFile("ods_import_fuzzer/" + name, "w", zipfile.ZIP_STORED) as z:
        for part, text in [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                           ("content.xml", content)]:
            z.writestr(zipfile.ZipInfo(part, date_time=(2026, 1, 1, 0, 0, 0)), text)
write("header.ods", "")
write("texts.ods", '<table:table-row>' + cell("1") + cell("Jo\u00e3o<text:s text:c=\"2\"/>Silva") +
      cell("(351)912345678") + cell("Rua<text:s/>1 <text:span>2</text:span>") + '</table:table-row>'
      '<table:table-row table:number-rows-repeated="3">' + cell("2") + cell("Ana") +
      '<table:table-cell table:number-columns-repeated="6"/></table:table-row>')
write("damage.ods", '<table:table-row><table:table-cell office:value-type="float" '
      'office:value="12345678"/><table:table-cell office:value-type="date" '
      'office:date-value="2026-01-02"/><table:table-cell table:formula="of:=1/0" '
      'office:value-type="float" office:value="0" calcext:value-type="error">'
      '<text:p>#DIV/0!</text:p></table:table-cell><table:table-cell table:formula="of:=A1"/>'
      '</table:table-row>')
PYTHON

# --- vcf_import_fuzzer: cards as the export writes them and as other programs do
printf '%b' 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jo\xc3\xa3o Gon\xc3\xa7alves\r\nN:Gon\xc3\xa7alves;Jo\xc3\xa3o;;;\r\n' \
    'TEL;VALUE=text:(351)912345678\r\nADR:;;Rua do Carmo\\, 5\\; 2\xc2\xba;S\xc3\xa3o Vicente;;;\r\n' \
    'EMAIL:joao@example.pt\r\nX-MALVORIN-CLIENTENO:1\r\nX-MALVORIN-NIB:000700000012345678906\r\n' \
    'X-MALVORIN-NIF:012345678\r\nEND:VCARD\r\n' \
    'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Maria da Concei\xc3\xa7\xc3\xa3o dos Santos Pereira de Albuquerque e V\r\n' \
    ' asconcelos\r\nTEL;VALUE=text:\r\nEND:VCARD\r\n' >vcf_import_fuzzer/export.vcf
printf '%b' 'BEGIN:VCARD\r\nVERSION:3.0\r\nADR:;;Rua A\\, 5\\nLote 2;Lapa;;1200-123;Portugal\r\n' \
    'EMAIL:ana@x.pt\r\nEMAIL:ana2@x.pt\r\nFN:Ana\r\nN:Silva;Ana;;;\r\n' \
    'PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\r\nTEL;TYPE=CELL:+351 912 345 678\r\n' \
    'item1.X-ABLabel:x\r\nEND:VCARD\r\n' >vcf_import_fuzzer/vobject-3.vcf
printf '%b' 'BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gon=C3=A7alves;Jo=C3=A3o;;;\n' \
    'FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jo=E3o =\nGon=E7alves\nTEL;CELL;PREF:912345678\n' \
    'PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQ\n AAAA\n\nEND:VCARD\n' >vcf_import_fuzzer/android-2.1.vcf
printf '%b' 'begin:vcard\r\nversion:4.0\r\nf\r\n n:A\r\n\tna\r\nTEL;VALUE=uri:tel:+351-21-345-6789\r\nend:vcard\r\n' \
    >vcf_import_fuzzer/folded.vcf
: >vcf_import_fuzzer/empty.vcf
# A NIB that looks like a spreadsheet's number only once it is cut to its field: typed text all
# the same.
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\nX-MALVORIN-NIB:0%s,%sx\r\nEND:VCARD\r\n' \
    "$(repeat 40 8)" "$(repeat 28 8)" >vcf_import_fuzzer/cut-nib.vcf

# --- xlsx_split_fuzzer: a byte that chooses the pieces, then a sheet's XML
python3 - <<'PYTHON'
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NAMES = ["ClienteNo", "Nome", "Telefone", "Morada", "NIB", "NIF", "Freguesia", "EMail"]
def cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
def row(n, name, numbered=True):
    return ('<row r="%d">' % n if numbered else '<row>') + cell("A%d" % n, n) + cell("B%d" % n, name) + '</row>\n'
HEADER = '<row r="1">' + ''.join(cell("ABCDEFGH"[i] + "1", t) for i, t in enumerate(NAMES)) + '</row>\n'
def write(name, choice, rows, namespace='xmlns="%s"' % MAIN):
    with open("xlsx_split_fuzzer/" + name, "wb") as f:
        f.write(bytes([choice]) + ('<worksheet %s><sheetData>' % namespace + HEADER + rows +
                                   '</sheetData></worksheet>').encode())
write("rows.xml", 0, ''.join(row(n, "Cliente %d" % n) for n in range(2, 6)))
write("comment.xml", 0x45, row(2, "A") + '<!-- ' + row(3, "hidden") + '-->' + row(4, "B"))
write("cdata.xml", 0x83, row(2, "A") + '<![CDATA[' + row(3, "hidden") + ']]>' + row(4, "B"))
write("foreign.xml", 0x12, row(2, "A") + row(3, "x").replace('<row', '<row xmlns="urn:x"') + row(4, "B"))
write("unnumbered.xml", 0x01, row(2, "A") + row(3, "B", False) + row(4, "C", False))
# Rows of shared strings, the strings after a zero byte.
write("shared.xml", 0x41, ''.join('<row r="%d"><c r="B%d" t="s"><v>%d</v></c></row>' % (n, n, n - 2)
                                for n in range(2, 6)))
with open("xlsx_split_fuzzer/shared.xml", "ab") as f:
    f.write(('\0<sst xmlns="%s"><si><t>Ana</t></si><!-- <si><t>x</t></si> --><si><r><t>Con</t></r>'
             '<r><t>cei\u00e7\u00e3o</t></r></si><si><t>a_x0041_</t></si><si><t/></si></sst>' % MAIN)
            .encode())
# Every element with the prefix x.
HEADER = HEADER.replace('<', '<x:').replace('<x:/', '</x:')
with open("xlsx_split_fuzzer/prefixed.xml", "wb") as f:
    f.write(b'\xc7' + ('<x:worksheet xmlns:x="%s"><x:sheetData>' % MAIN + HEADER +
                       row(2, "Ana").replace('<', '<x:').replace('<x:/', '</x:') +
                       '</x:sheetData></x:worksheet>').encode())
PYTHON
