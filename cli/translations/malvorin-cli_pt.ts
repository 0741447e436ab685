<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>malvorin-cli</name>
    <message>
        <source>NIF %1: not 9 digits</source>
        <translation>NIF %1: não tem 9 algarismos</translation>
    </message>
    <message>
        <source>NIF %1: the check digit is wrong</source>
        <translation>NIF %1: o algarismo de controlo está errado</translation>
    </message>
    <message>
        <source>NIB %1: a Portuguese IBAN starts with PT50</source>
        <translation>NIB %1: um IBAN português começa por PT50</translation>
    </message>
    <message>
        <source>NIB %1: not 21 digits</source>
        <translation>NIB %1: não tem 21 algarismos</translation>
    </message>
    <message>
        <source>NIB %1: the check digits are wrong</source>
        <translation>NIB %1: os algarismos de controlo estão errados</translation>
    </message>
    <message>
        <source>e-mail %1: no @</source>
        <translation>e-mail %1: não tem @</translation>
    </message>
    <message>
        <source>e-mail %1: more than one @</source>
        <translation>e-mail %1: tem mais de um @</translation>
    </message>
    <message>
        <source>e-mail %1: not a name, an @ and a domain with a dot</source>
        <translation>e-mail %1: não é um nome, um @ e um domínio com um ponto</translation>
    </message>
    <message>
        <source>phone %1: not the pattern (ddd)ddddddddd (area digits may be blank)</source>
        <translation>telefone %1: não segue o padrão (ddd)ddddddddd (o indicativo pode ficar em branco)</translation>
    </message>
    <message>
        <source>client number %1 is also that of record %2</source>
        <translation>o número de cliente %1 é também o do registo %2</translation>
    </message>
    <message>
        <source>NIF %1 is also that of record %2</source>
        <translation>o NIF %1 é também o do registo %2</translation>
    </message>
    <message>
        <source>record %1: </source>
        <translation>registo %1: </translation>
    </message>
    <message>
        <source>the character %1 (%2) cannot be stored in Windows-1252</source>
        <translation>o carácter %1 (%2) não pode ser guardado em Windows-1252</translation>
    </message>
    <message>
        <source>the character %1 cannot be stored in Windows-1252</source>
        <translation>o carácter %1 não pode ser guardado em Windows-1252</translation>
    </message>
    <message>
        <source>it cannot be stored in Windows-1252</source>
        <translation>não pode ser guardado em Windows-1252</translation>
    </message>
    <message>
        <source>%1 is a number cell (%2): the spreadsheet turned the text into a number, which loses digits; format the column as text and type the values again</source>
        <translation>%1 é uma célula numérica (%2): a folha de cálculo transformou o texto num número, o que perde algarismos; formate a coluna como texto e escreva os valores de novo</translation>
    </message>
    <message>
        <source>%1 holds %2: the spreadsheet turned the text into a number, which loses digits; format the column as text and type the values again</source>
        <translation>%1 contém %2: a folha de cálculo transformou o texto num número, o que perde algarismos; formate a coluna como texto e escreva os valores de novo</translation>
    </message>
    <message>
        <source>%1 cut to its %2 characters would read %3, which a spreadsheet takes for a number; shorten it in the file</source>
        <translation>%1 cortado aos seus %2 caracteres ficaria %3, que uma folha de cálculo toma por um número; encurte-o no ficheiro</translation>
    </message>
    <message>
        <source>%1 is not valid UTF-8 (a file saved in Windows-1252 imports with --encoding windows-1252)</source>
        <translation>%1 não é UTF-8 válido (um ficheiro guardado em Windows-1252 importa-se com --encoding windows-1252)</translation>
    </message>
    <message>
        <source>line %1: %2 cut to %3 of its %4 characters</source>
        <translation>linha %1: %2 cortado a %3 dos seus %4 caracteres</translation>
    </message>
    <message>
        <source>the header %1 is missing</source>
        <translation>falta o cabeçalho %1</translation>
    </message>
    <message>
        <source>the header is not %1</source>
        <translation>o cabeçalho não é %1</translation>
    </message>
    <message>
        <source>an empty line; every record needs the %1 fields of the header</source>
        <translation>uma linha vazia; cada registo precisa dos %1 campos do cabeçalho</translation>
    </message>
    <message>
        <source>1 field where the header has %1</source>
        <translation>1 campo onde o cabeçalho tem %1</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation>%1 campos onde o cabeçalho tem %2</translation>
    </message>
    <message>
        <source>it is not a zip (%1)</source>
        <translation>não é um zip (%1)</translation>
    </message>
    <message>
        <source>it has no %1</source>
        <translation>não tem %1</translation>
    </message>
    <message>
        <source>%1 cannot be read (%2)</source>
        <translation>%1 não pode ser lido (%2)</translation>
    </message>
    <message>
        <source>cell %1%2</source>
        <translation>a célula %1%2</translation>
    </message>
    <message>
        <source>%1 names a shared string the workbook does not have</source>
        <translation>%1 indica um texto partilhado que o livro não tem</translation>
    </message>
    <message>
        <source>%1 holds a true/false value, not a text</source>
        <translation>%1 contém um valor verdadeiro/falso, não um texto</translation>
    </message>
    <message>
        <source>%1 holds the error %2, not a text</source>
        <translation>%1 contém o erro %2, não um texto</translation>
    </message>
    <message>
        <source>%1 lists no sheet</source>
        <translation>%1 não indica nenhuma folha</translation>
    </message>
    <message>
        <source>the first sheet of %1 has no part</source>
        <translation>a primeira folha de %1 não tem conteúdo</translation>
    </message>
    <message>
        <source>the first row is not the header %1</source>
        <translation>a primeira linha não é o cabeçalho %1</translation>
    </message>
    <message>
        <source>cell %1%2 holds a value, but the header has %3 columns</source>
        <translation>a célula %1%2 contém um valor, mas o cabeçalho tem %3 colunas</translation>
    </message>
    <message>
        <source>the quoted field %1 is not closed</source>
        <translation>o campo %1 entre aspas não está fechado</translation>
    </message>
    <message>
        <source>text after the closing quote of field %1</source>
        <translation>texto depois das aspas finais do campo %1</translation>
    </message>
    <message>
        <source>a quote in field %1, which is not quoted</source>
        <translation>aspas no campo %1, que não está entre aspas</translation>
    </message>
    <message>
        <source>a carriage return without a line feed after field %1</source>
        <translation>um retorno de carro sem mudança de linha depois do campo %1</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>não é possível escrever %1</translation>
    </message>
    <message>
        <source>cannot replace %1</source>
        <translation>não é possível substituir %1</translation>
    </message>
    <message>
        <source>cannot write standard output: %1</source>
        <translation>não é possível escrever na saída padrão: %1</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>não é possível ler %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1: not a file</source>
        <translation>não é possível ler %1: não é um ficheiro</translation>
    </message>
    <message>
        <source>cannot read %1: larger than %2 bytes</source>
        <translation>não é possível ler %1: tem mais de %2 bytes</translation>
    </message>
    <message>
        <source>%1 already exists; new makes only new files and left it alone.</source>
        <translation>%1 já existe; new só cria ficheiros novos e não lhe tocou.</translation>
    </message>
    <message>
        <source>%1: the folder it names does not exist.</source>
        <translation>%1: a pasta indicada não existe.</translation>
    </message>
    <message>
        <source>cannot make %1: %2.</source>
        <translation>não é possível criar %1: %2.</translation>
    </message>
    <message>
        <source>records: %1
trailing bytes: %2
</source>
        <translation>registos: %1
bytes finais: %2
</translation>
    </message>
    <message>
        <source>%1 records do not fit in a sheet (at most %2); export them as CSV.</source>
        <translation>%1 registos não cabem numa folha (no máximo %2); exporte-os como CSV.</translation>
    </message>
    <message>
        <source>records exported: %1
</source>
        <translation>registos exportados: %1
</translation>
    </message>
    <message>
        <source>line %1: %2; nothing was added</source>
        <translation>linha %1: %2; nada foi adicionado</translation>
    </message>
    <message>
        <source>%1: %2; nothing was added.</source>
        <translation>%1: %2; nada foi adicionado.</translation>
    </message>
    <message>
        <source>records added: %1
</source>
        <translation>registos adicionados: %1
</translation>
    </message>
    <message>
        <source>after record %1: %2 bytes that make no whole record
</source>
        <translation>depois do registo %1: %2 bytes que não formam um registo inteiro
</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>opção desconhecida &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 takes no %2</source>
        <translation>%1 não aceita %2</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 foi dado duas vezes</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 precisa de um valor</translation>
    </message>
    <message>
        <source>--encoding takes windows-1252 or utf-8, not &quot;%1&quot;</source>
        <translation>--encoding aceita windows-1252 ou utf-8, não &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--encoding is for CSV; a workbook says its own</source>
        <translation>--encoding é para CSV; um livro indica a sua</translation>
    </message>
    <message>
        <source>a command is missing</source>
        <translation>falta um comando</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>comando desconhecido &quot;%1&quot;</translation>
    </message>
    <message>
        <source>not enough memory.</source>
        <translation>memória insuficiente.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FICHEIRO</translation>
    </message>
    <message>
        <source>OUT</source>
        <translation>SAIDA</translation>
    </message>
    <message>
        <source>IN</source>
        <translation>ENTRADA</translation>
    </message>
    <message>
        <source>COMMAND</source>
        <translation>COMANDO</translation>
    </message>
    <message>
        <source>usage: </source>
        <translation>uso: </translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Comandos:</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Opções:</translation>
    </message>
    <message>
        <source>%1 takes one %2</source>
        <translation>%1 aceita um %2</translation>
    </message>
    <message>
        <source>%1 takes %2; %3 is missing</source>
        <translation>%1 aceita %2; falta %3</translation>
    </message>
    <message>
        <source>%1 takes %2; &quot;%3&quot; is one too many</source>
        <translation>%1 aceita %2; &quot;%3&quot; está a mais</translation>
    </message>
    <message>
        <source>%1 must be a whole number of at least %2, not &quot;%3&quot;</source>
        <translation>%1 tem de ser um número inteiro de pelo menos %2, não &quot;%3&quot;</translation>
    </message>
    <message>
        <source>Makes FILE as a new, empty data file. Refuses a FILE that already exists and never changes one.</source>
        <translation>Cria FICHEIRO como um ficheiro de dados novo e vazio. Recusa um FICHEIRO que já exista e nunca o altera.</translation>
    </message>
    <message>
        <source>Prints the number of records in FILE and the number of bytes at its end that make no whole record (the next record added is written over them):
  records: 2
  trailing bytes: 24</source>
        <translation>Mostra o número de registos de FICHEIRO e o número de bytes no seu fim que não formam um registo inteiro (o próximo registo adicionado fica por cima deles):
  registos: 2
  bytes finais: 24</translation>
    </message>
    <message>
        <source>Reads the CSV as Windows-1252 (cp1252) instead of UTF-8 (utf-8, utf8); not for a workbook or a vCard.</source>
        <translation>Lê o CSV como Windows-1252 (cp1252) em vez de UTF-8 (utf-8, utf8); não serve para um livro nem para um vCard.</translation>
    </message>
    <message>
        <source>Prints this help, or with COMMAND the part about that command.</source>
        <translation>Mostra esta ajuda, ou com COMANDO a parte sobre esse comando.</translation>
    </message>
    <message>
        <source>Works on a Malvorin client data file: a run of 738-byte records of eight texts each,
stored as Windows-1252.
</source>
        <translation>Trabalha sobre um ficheiro de dados de clientes do Malvorin: uma sequência de registos de 738
bytes com oito textos cada um, guardados em Windows-1252.
</translation>
    </message>
    <message>
        <source>cell %1%2 (%3)</source>
        <translation>a célula %1%2 (%3)</translation>
    </message>
    <message>
        <source>%1 is formatted as a date or a time, so it holds a serial number (%2), not what was typed; format the column as text and type the values again</source>
        <translation>%1 está formatada como data ou hora, por isso contém um número de série (%2), não o que foi escrito; formate a coluna como texto e escreva os valores de novo</translation>
    </message>
    <message>
        <source>%1 holds a formula whose value the file does not keep; let the spreadsheet calculate it and save the file again</source>
        <translation>%1 contém uma fórmula cujo valor o ficheiro não guarda; deixe a folha de cálculo calculá-la e guarde o ficheiro de novo</translation>
    </message>
    <message>
        <source>and %1 more notes like these</source>
        <translation>e mais %1 notas como estas</translation>
    </message>
    <message>
        <source>%1 holds the control character %2 at character %3, which no client's text holds (a file saved in the wrong character set has them in place of letters such as € and –)</source>
        <translation>%1 contém o carácter de controlo %2 no carácter %3, que nenhum texto de cliente contém (um ficheiro guardado com o conjunto de caracteres errado tem-nos no lugar de letras como € e –)</translation>
    </message>
    <message>
        <source>%1 has %2 characters, more than a spreadsheet cell holds (%3)</source>
        <translation>%1 tem %2 caracteres, mais do que uma célula de folha de cálculo comporta (%3)</translation>
    </message>
    <message>
        <source>field %1 is longer than a spreadsheet cell holds (%2 characters)</source>
        <translation>o campo %1 é mais longo do que uma célula de folha de cálculo comporta (%2 caracteres)</translation>
    </message>
    <message>
        <source>the data file lost records while it was exported: it held %1 at the start</source>
        <translation>o ficheiro de dados perdeu registos enquanto era exportado: tinha %1 no início</translation>
    </message>
    <message>
        <source> or </source>
        <translation> ou </translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>a entrada padrão</translation>
    </message>
    <message>
        <source>%1 must end in %2</source>
        <translation>%1 tem de terminar em %2</translation>
    </message>
    <message>
        <source>it is UTF-16 (Unicode) text, which import does not read; save it as CSV in UTF-8 (in Calc: Text CSV, character set Unicode (UTF-8)), or in Windows-1252 and import it with --encoding windows-1252</source>
        <translation>é texto UTF-16 (Unicode), que import não lê; guarde-o como CSV em UTF-8 (no Calc: Texto CSV, conjunto de caracteres Unicode (UTF-8)), ou em Windows-1252 e importe-o com --encoding windows-1252</translation>
    </message>
    <message>
        <source>cannot keep the records in a temporary file: %1</source>
        <translation>não é possível guardar os registos num ficheiro temporário: %1</translation>
    </message>
    <message>
        <source>%1 is %2, not a data file; the file to import is given with --input, as in &quot;malvorin-cli import clientes.dat --input %3&quot;</source>
        <translation>%1 é %2, não um ficheiro de dados; o ficheiro a importar dá-se com --input, como em &quot;malvorin-cli import clientes.dat --input %3&quot;</translation>
    </message>
    <message>
        <source>a file of the format %1</source>
        <translation>um ficheiro do formato %1</translation>
    </message>
    <message>
        <source>a zip (a workbook, a spreadsheet or an archive)</source>
        <translation>um zip (um livro, uma folha de cálculo ou um arquivo)</translation>
    </message>
    <message>
        <source>a CSV file</source>
        <translation>um ficheiro CSV</translation>
    </message>
    <message>
        <source>not an OpenDocument spreadsheet this program reads: </source>
        <translation>não é uma folha de cálculo OpenDocument que este programa leia: </translation>
    </message>
    <message>
        <source>a row or cell repeats an impossible number of times</source>
        <translation>uma linha ou célula repete-se um número impossível de vezes</translation>
    </message>
    <message>
        <source>content.xml holds no document</source>
        <translation>content.xml não contém nenhum documento</translation>
    </message>
    <message>
        <source>cell %1%2 holds more text than a spreadsheet cell holds (%3 characters)</source>
        <translation>a célula %1%2 contém mais texto do que uma célula de folha de cálculo comporta (%3 caracteres)</translation>
    </message>
    <message>
        <source>its sheet has rows beyond the last row a sheet holds</source>
        <translation>a sua folha tem linhas para lá da última que uma folha comporta</translation>
    </message>
    <message>
        <source>it is an OpenDocument file of another kind</source>
        <translation>é um ficheiro OpenDocument de outro tipo</translation>
    </message>
    <message>
        <source>record %1: %2 holds a control character, which an OpenDocument spreadsheet cannot hold; export it as CSV or as a workbook (.xlsx)</source>
        <translation>registo %1: %2 contém um carácter de controlo, que uma folha de cálculo OpenDocument não comporta; exporte-o como CSV ou como livro (.xlsx)</translation>
    </message>
    <message>
        <source>the rows of its sheet are not in order</source>
        <translation>as linhas da sua folha não estão por ordem</translation>
    </message>
    <message>
        <source>not a workbook this program reads: </source>
        <translation>não é um livro que este programa leia: </translation>
    </message>
    <message>
        <source>it holds an escaped half of a character (_xD800_ ... _xDFFF_) alone</source>
        <translation>contém sozinha uma metade escapada de um carácter (_xD800_ ... _xDFFF_)</translation>
    </message>
    <message>
        <source>a part has too many relationships</source>
        <translation>uma parte tem relações a mais</translation>
    </message>
    <message>
        <source>its styles list too many cell formats</source>
        <translation>os seus estilos indicam formatos de célula a mais</translation>
    </message>
    <message>
        <source>it lists more shared strings than a sheet of clients holds</source>
        <translation>indica mais textos partilhados do que uma folha de clientes contém</translation>
    </message>
    <message>
        <source>shared string %1: </source>
        <translation>texto partilhado %1: </translation>
    </message>
    <message>
        <source>shared string %1 is longer than a cell holds</source>
        <translation>o texto partilhado %1 é mais longo do que uma célula comporta</translation>
    </message>
    <message>
        <source>its first sheet is no worksheet</source>
        <translation>a sua primeira folha não é uma folha de trabalho</translation>
    </message>
    <message>
        <source>a row of its sheet has no number</source>
        <translation>uma linha da sua folha não tem número</translation>
    </message>
    <message>
        <source>its sheet has a cell reference out of place</source>
        <translation>a sua folha tem uma referência de célula fora do lugar</translation>
    </message>
    <message>
        <source>%1 holds a value of the unknown type %2</source>
        <translation>%1 contém um valor do tipo desconhecido %2</translation>
    </message>
    <message>
        <source>its elements nest deeper than %1</source>
        <translation>os seus elementos encaixam-se mais fundo do que %1</translation>
    </message>
    <message>
        <source>an element has more than %1 attributes</source>
        <translation>um elemento tem mais de %1 atributos</translation>
    </message>
    <message>
        <source>it has a document type declaration</source>
        <translation>tem uma declaração de tipo de documento</translation>
    </message>
    <message>
        <source>it is not well-formed XML (%1, line %2)</source>
        <translation>não é XML bem formado (%1, linha %2)</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>está vazio</translation>
    </message>
    <message>
        <source>two of its entries have the same name</source>
        <translation>duas das suas entradas têm o mesmo nome</translation>
    </message>
    <message>
        <source>it holds %1 entries, more than a workbook has</source>
        <translation>contém %1 entradas, mais do que um livro tem</translation>
    </message>
    <message>
        <source>%1 is damaged (%2)</source>
        <translation>%1 está danificado (%2)</translation>
    </message>
    <message>
        <source>%1 unpacks to far more than a spreadsheet of clients does</source>
        <translation>%1 descomprime-se em muito mais do que uma folha de clientes</translation>
    </message>
    <message>
        <source>the file would pass the 4 GiB a zip holds</source>
        <translation>o ficheiro passaria os 4 GiB que um zip comporta</translation>
    </message>
    <message>
        <source>%1 gained %2 records while they were exported; OUT holds the %3 it held at the start</source>
        <translation>%1 ganhou %2 registos enquanto era exportado; SAIDA tem os %3 que tinha no início</translation>
    </message>
    <message>
        <source>; nothing was added.</source>
        <translation>; nada foi adicionado.</translation>
    </message>
    <message>
        <source>--separator takes , or ;, not &quot;%1&quot;</source>
        <translation>--separator aceita , ou ;, não &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--separator is for CSV</source>
        <translation>--separator é para CSV</translation>
    </message>
    <message>
        <source>Workbooks (.xlsx) and OpenDocument spreadsheets (.ods): one sheet &quot;Clientes&quot;, the header row
below, one row per record; every cell is a text cell in a column formatted as text, so NIB,
NIF and phone keep every digit and leading zero. import reads the first sheet: text cells as
they are, and number cells that hold a whole number of at most 15 digits in ClienteNo,
Telefone and NIF (a NIF of 9 digits) as their digits; a row without any value is no record.

CSV (RFC 4180): the first line is the header
    ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail
then one line per record with these eight fields. A field holding the separator, a double
quote, a carriage return or a line feed is put in double quotes, and a double quote inside it
is written twice. export writes UTF-8 without byte order mark and ends every line with CR LF.
import takes &quot;,&quot; or &quot;;&quot; between the fields (as the header line has them), lines ending with
CR LF or LF, one empty line at the very end and a UTF-8 byte order mark; the text is UTF-8, or
Windows-1252 with --encoding windows-1252. A file saved as UTF-16 is refused with how to save
it instead.

vCards (.vcf): export writes vCard 4.0, one card per record: FN (and N, for sorting) from
Nome, TEL from Telefone as its text (none for the form's untouched phone), ADR with Morada as
the street and Freguesia as the locality, EMAIL, and X-MALVORIN-CLIENTENO, X-MALVORIN-NIB and
X-MALVORIN-NIF for the fields no vCard property holds. A record with a control character other
than a tab or a line feed is refused. import reads vCard 4.0, 3.0 and 2.1 (quoted-printable in
UTF-8, ISO-8859-1 or Windows-1252): FN (or N), the first TEL, ADR and EMAIL, and the
X-MALVORIN- properties, each as it was typed; a card without TEL gets the untouched phone.
What else a card holds is named on standard error (&quot;vCard 3 (line 12): PHOTO, BDAY, TEL (+1)
left out&quot;).

Spreadsheet damage: a spreadsheet that takes a column of digits for numbers loses digits (a
NIB becomes 7,00000123456789E+020, 012345678 becomes 12345678). import refuses, saying what
the spreadsheet did: in a CSV, a ClienteNo, Telefone, NIB or NIF in scientific notation or with
a decimal separator; in a sheet, a number cell in Nome, Morada, NIB, Freguesia or EMail, one
that is not a whole number of at most 15 digits, a NIF number of fewer than 9 digits, a cell
formatted as a date or a time, a true/false or error value, and a formula whose value the
file does not keep.

import is all or nothing: when any line is wrong (a wrong header, not eight fields, a quote
out of place, bytes that are not UTF-8, a control character, a character that Windows-1252
cannot hold, a text longer than a spreadsheet cell's 32,767 characters, spreadsheet damage) it
prints &quot;line N: &quot; and the reason on standard error, adds nothing and exits with 1. N is the
line a record starts on (the header is line 1), for a sheet the sheet's row, for a vCard the
line of its BEGIN:VCARD. A text longer than its field's room is cut to it, as the registration
window does (ClienteNo 20, Nome 200, Telefone 70, Morada 100, NIB 70, NIF 70, Freguesia 100,
EMail 100 characters); each cut is noted on standard error. Every record is checked first and
kept in a temporary file, then they are added under the file's lock in batches, in memory that
does not grow with the input; if writing fails, the file is left as it was, its bytes after
the last whole record too. An import stopped by force (killed, a power cut) is undone by the
next open of FILE, by the program or the companion: the file gets back the length and the
bytes it had before.

Corrections, erasures, imports and compactions keep what undoes them in FILE-journal beside
FILE until they are complete; whatever opens FILE next and finds it undoes the change left
unfinished, so every record is wholly as before or wholly as after.

FILE is a path as the system takes it. A failure prints &quot;malvorin-cli: &quot; and the reason on
standard error; a failure of the data file names it, then gives the data file's own message
(&quot;FILE: File not found.&quot;), which is the same in every language. Other messages follow the
system's language (Portuguese or English).

Exit status: 0 done, 1 failed (check: something found; find: nothing found), 2 wrong usage.
</source>
        <translation>Livros (.xlsx) e folhas de cálculo OpenDocument (.ods): uma folha &quot;Clientes&quot;, a linha de
cabeçalho abaixo, uma linha por registo; cada célula é uma célula de texto numa coluna
formatada como texto, por isso NIB, NIF e telefone mantêm todos os algarismos e os zeros à
esquerda. import lê a primeira folha: células de texto tal como estão, e células numéricas com
um número inteiro de no máximo 15 algarismos em ClienteNo, Telefone e NIF (um NIF de 9
algarismos) lidas como os seus algarismos; uma linha sem nenhum valor não é um registo.

CSV (RFC 4180): a primeira linha é o cabeçalho
    ClienteNo,Nome,Telefone,Morada,NIB,NIF,Freguesia,EMail
seguido de uma linha por registo com estes oito campos. Um campo com o separador, aspas, um
retorno de carro ou uma mudança de linha fica entre aspas, e as aspas dentro dele escrevem-se
duas vezes. export escreve UTF-8 sem marca de ordem de bytes e termina cada linha com CR LF.
import aceita &quot;,&quot; ou &quot;;&quot; entre os campos (como estiverem na linha de cabeçalho), linhas
terminadas em CR LF ou LF, uma linha vazia mesmo no fim e uma marca de ordem de bytes UTF-8; o
texto é UTF-8, ou Windows-1252 com --encoding windows-1252. Um ficheiro guardado em UTF-16 é
recusado, dizendo como guardá-lo.

vCards (.vcf): export escreve vCard 4.0, um cartão por registo: FN (e N, para ordenar) a
partir de Nome, TEL a partir de Telefone como texto (nenhum para o telefone por preencher do
formulário), ADR com Morada como rua e Freguesia como localidade, EMAIL, e
X-MALVORIN-CLIENTENO, X-MALVORIN-NIB e X-MALVORIN-NIF para os campos que nenhuma propriedade
do vCard guarda. Um registo com um carácter de controlo que não seja uma tabulação ou uma
mudança de linha é recusado. import lê vCard 4.0, 3.0 e 2.1 (quoted-printable em UTF-8,
ISO-8859-1 ou Windows-1252): FN (ou N), o primeiro TEL, ADR e EMAIL, e as propriedades
X-MALVORIN-, cada um como foi escrito; um cartão sem TEL fica com o telefone por preencher. O
que mais um cartão contém é indicado na saída de erros (&quot;vCard 3 (linha 12): PHOTO, BDAY, TEL
(+1) deixado de fora&quot;).

Danos da folha de cálculo: uma folha de cálculo que toma uma coluna de algarismos por números
perde algarismos (um NIB fica 7,00000123456789E+020, 012345678 fica 12345678). import recusa,
dizendo o que a folha de cálculo fez: num CSV, um ClienteNo, Telefone, NIB ou NIF em notação
científica ou com separador decimal; numa folha, uma célula numérica em Nome, Morada, NIB,
Freguesia ou EMail, uma que não seja um número inteiro de no máximo 15 algarismos, um NIF
numérico com menos de 9 algarismos, uma célula formatada como data ou hora, um valor
verdadeiro/falso ou de erro, e uma fórmula cujo valor o ficheiro não guarda.

import é tudo ou nada: quando alguma linha está errada (um cabeçalho errado, um número de
campos diferente de oito, aspas fora do lugar, bytes que não são UTF-8, um carácter de
controlo, um carácter que o Windows-1252 não comporta, um texto maior do que os 32.767
caracteres de uma célula, danos da folha de cálculo) mostra &quot;linha N: &quot; e o motivo na saída de
erros, não adiciona nada e termina com 1. N é a linha onde o registo começa (o cabeçalho é a
linha 1), numa folha a linha da folha, num vCard a linha do seu BEGIN:VCARD. Um texto maior do
que o espaço do seu campo é cortado a esse espaço, como faz a janela de registo (ClienteNo 20,
Nome 200, Telefone 70, Morada 100, NIB 70, NIF 70, Freguesia 100, EMail 100 caracteres); cada
corte é indicado na saída de erros.
Cada registo é verificado primeiro e guardado num ficheiro temporário, e depois são
adicionados sob o bloqueio do ficheiro aos lotes, em memória que não cresce com a entrada; se
a escrita falhar, o ficheiro fica como estava, também os seus bytes depois do último registo
inteiro. Uma importação interrompida à força (morta, um corte de energia) é desfeita quando
FICHEIRO é aberto a seguir, pelo programa ou pelo companheiro: o ficheiro volta a ter o
comprimento e os bytes que tinha antes.

As correções, os apagamentos, as importações e as compactações guardam o que as desfaz em
FICHEIRO-journal, ao lado de FICHEIRO, até estarem completas; quem abrir FICHEIRO a seguir e o
encontrar desfaz a alteração que ficou a meio, e assim cada registo fica todo como era antes ou
todo como ficou depois.

FICHEIRO é um caminho como o sistema o entende. Uma falha mostra &quot;malvorin-cli: &quot; e o motivo na
saída de erros; uma falha do ficheiro de dados indica-o e dá a mensagem do próprio ficheiro de
dados (&quot;FICHEIRO: File not found.&quot;), que é a mesma em todas as línguas. As outras mensagens
seguem a língua do sistema (português ou inglês).

Código de saída: 0 feito, 1 falhou (check: alguma coisa encontrada; find: nada encontrado),
2 uso errado.
</translation>
    </message>
    <message>
        <source>Prints the records of FILE that hold TEXT in any of their fields, as CSV in file order, each with its record number (counted from 1, the list window's row) in a first column Registo. Case and accents do not count (c finds ç, a finds ã and á, o finds º); a TEXT of digits is compared by its digits, passing over blanks, brackets, dots and dashes, and without a +351, 00351 or PT50 in front (912 345 678 finds (351)912345678). TEXT is found within one field, never across two; erased records (every byte zero) are never found; an empty TEXT finds every other record. Exit status 0 when something was found, 1 when nothing was (or the find failed). FILE is never written.</source>
        <translation>Mostra os registos de FICHEIRO que têm TEXTO em algum dos seus campos, como CSV pela ordem do ficheiro, cada um com o seu número de registo (contado a partir de 1, a linha da janela da lista) numa primeira coluna Registo. Maiúsculas e acentos não contam (c encontra ç, a encontra ã e á, o encontra º); um TEXTO de algarismos é comparado pelos seus algarismos, passando por cima de espaços, parênteses, pontos e hífenes, e sem um +351, 00351 ou PT50 à frente (912 345 678 encontra (351)912345678). TEXTO é encontrado dentro de um campo, nunca entre dois; registos apagados (todos os bytes a zero) nunca são encontrados; um TEXTO vazio encontra todos os outros registos. Código de saída 0 quando encontrou alguma coisa, 1 quando não encontrou nada (ou a procura falhou). FICHEIRO nunca é escrito.</translation>
    </message>
    <message>
        <source>Writes to OUT instead: a workbook when OUT ends in .xlsx, an OpenDocument spreadsheet when it ends in .ods, CSV when it ends in .csv, replaced whole or not at all as by export, and then &quot;records found: N&quot; is printed on standard output.</source>
        <translation>Escreve antes em SAIDA: um livro quando SAIDA termina em .xlsx, uma folha de cálculo OpenDocument quando termina em .ods, CSV quando termina em .csv, substituída inteira ou não tocada como na exportação, e depois mostra &quot;registos encontrados: N&quot; na saída padrão.</translation>
    </message>
    <message>
        <source>TEXT</source>
        <translation>TEXTO</translation>
    </message>
    <message>
        <source>records found: %1
</source>
        <translation>registos encontrados: %1
</translation>
    </message>
    <message>
        <source>Writes to OUT instead: a workbook when OUT ends in .xlsx, an OpenDocument spreadsheet when it ends in .ods, CSV when it ends in .csv, vCards when it ends in .vcf, the printed list when it ends in .pdf (A4 in landscape, as the list window prints it). OUT is written under a temporary name beside it and renamed into place once complete, so an existing OUT is replaced whole or not at all, and then &quot;records exported: N&quot; is printed on standard output.</source>
        <translation>Escreve antes em SAIDA: um livro quando SAIDA termina em .xlsx, uma folha de cálculo OpenDocument quando termina em .ods, CSV quando termina em .csv, vCards quando termina em .vcf, a lista impressa quando termina em .pdf (A4 ao baixo, como a janela da lista a imprime). SAIDA é escrita com um nome temporário ao seu lado e só depois de completa toma o seu nome, por isso uma SAIDA existente é substituída inteira ou não é tocada, e depois mostra &quot;registos exportados: N&quot; na saída padrão.</translation>
    </message>
    <message>
        <source>Separates a CSV's fields with ; (as a spreadsheet set up for Portugal reads them) instead of ,.</source>
        <translation>Separa os campos de um CSV com ; (como os lê uma folha de cálculo configurada para Portugal) em vez de ,.</translation>
    </message>
    <message>
        <source>Writes a CSV in Windows-1252 (cp1252) instead of UTF-8 (utf-8, utf8); not for a workbook or a vCard.</source>
        <translation>Escreve um CSV em Windows-1252 (cp1252) em vez de UTF-8 (utf-8, utf8); não para um livro nem para um vCard.</translation>
    </message>
    <message>
        <source>Writes the records FILE holds when the export starts, in file order, as CSV to standard output; records another program adds meanwhile are not written, and a note says so. An erased record is a row of eight empty fields.</source>
        <translation>Escreve os registos que FICHEIRO tem quando a exportação começa, pela ordem do ficheiro, como CSV na saída padrão; registos que outro programa adicione entretanto não são escritos, e uma nota di-lo. Um registo apagado é uma linha de oito campos vazios.</translation>
    </message>
    <message>
        <source>Reads IN instead: a workbook when IN ends in .xlsx, an OpenDocument spreadsheet when it ends in .ods, CSV when it ends in .csv, vCards when it ends in .vcf.</source>
        <translation>Lê antes ENTRADA: um livro quando ENTRADA termina em .xlsx, uma folha de cálculo OpenDocument quando termina em .ods, CSV quando termina em .csv, vCards quando termina em .vcf.</translation>
    </message>
    <message>
        <source>Reads the records of a CSV on standard input and adds them to the end of FILE, in order. On success prints &quot;records added: N&quot; on standard output. A FILE that is itself a workbook, a spreadsheet, a CSV, vCards or any zip is refused before anything is written (FILE and IN given the wrong way round).</source>
        <translation>Lê os registos de um CSV na entrada padrão e adiciona-os ao fim de FICHEIRO, pela mesma ordem. Quando consegue, mostra &quot;registos adicionados: N&quot; na saída padrão. Um FICHEIRO que seja ele próprio um livro, uma folha de cálculo, um CSV, vCards ou qualquer zip é recusado antes de se escrever alguma coisa (FICHEIRO e ENTRADA dados ao contrário).</translation>
    </message>
    <message>
        <source>DIR</source>
        <translation>PASTA</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>BACKUP</source>
        <translation>COPIA</translation>
    </message>
    <message>
        <source>Then removes the oldest backups of FILE in DIR beyond the newest N, each with its SHA-256 file, and prints &quot;removed: PATH&quot; for each.</source>
        <translation>Depois remove as cópias mais antigas de FICHEIRO em PASTA para lá das N mais recentes, cada uma com o seu ficheiro SHA-256, e mostra &quot;removida: CAMINHO&quot; para cada uma.</translation>
    </message>
    <message>
        <source>Checks BACKUP against the SHA-256 written beside it and prints &quot;BACKUP: intact (records: N)&quot;; exit status 0 when it is intact, 1 when it is damaged or has no SHA-256 beside it.</source>
        <translation>Verifica COPIA contra o SHA-256 escrito ao lado dela e mostra &quot;COPIA: intacta (registos: N)&quot;; código de saída 0 quando está intacta, 1 quando está danificada ou não tem SHA-256 ao lado.</translation>
    </message>
    <message>
        <source>cannot back up %1 into %2: %3</source>
        <translation>não foi possível copiar %1 para %2: %3</translation>
    </message>
    <message>
        <source>backup: %1
</source>
        <translation>cópia: %1
</translation>
    </message>
    <message>
        <source>removed: %1
</source>
        <translation>removida: %1
</translation>
    </message>
    <message>
        <source>%1 must end in %2, or .pdf for the printed list</source>
        <translation>%1 tem de terminar em %2, ou em .pdf para a lista impressa</translation>
    </message>
    <message>
        <source>--encoding and --separator are for CSV, not for the printed list</source>
        <translation>--encoding e --separator são para CSV, não para a lista impressa</translation>
    </message>
    <message>
        <source>%1: intact (records: %2)
</source>
        <translation>%1: intacta (registos: %2)
</translation>
    </message>
    <message>
        <source>%1: intact (records: %2, trailing bytes: %3)
</source>
        <translation>%1: intacta (registos: %2, bytes finais: %3)
</translation>
    </message>
    <message>
        <source>%1: damaged: its SHA-256 is %2, not %3 as written in %4</source>
        <translation>%1: danificada: o seu SHA-256 é %2, não %3 como está escrito em %4</translation>
    </message>
    <message>
        <source>%1: there is no SHA-256 beside it (%2)</source>
        <translation>%1: não há SHA-256 ao lado dela (%2)</translation>
    </message>
    <message>
        <source>%1: %2 holds no SHA-256 of it</source>
        <translation>%1: %2 não tem um SHA-256 dela</translation>
    </message>
    <message>
        <source>Copies FILE into DIR (by default the folder of the program's daily backups, ~/.local/share/malvorin/copias) as NAME-YYYY-MM-DD-HHMMSS with FILE's suffix, and writes its SHA-256 beside it in the form sha256sum reads (the copy's name and .sha256). The copy is read under the file's lock, so it holds no half of an add; adds wait for the copy's read. The copy and its SHA-256 file are flushed to the disk with their folder before &quot;backup: PATH&quot; is printed. To restore a backup, copy it beside the data file under another name and rename it over the data file (cp, then mv): a program that has the data file open notices at its next add, correction or list, and works on the restored file.</source>
        <translation>Copia FICHEIRO para PASTA (por omissão a pasta das cópias de segurança diárias do programa, ~/.local/share/malvorin/copias) como NOME-AAAA-MM-DD-HHMMSS com o sufixo de FICHEIRO, e escreve o seu SHA-256 ao lado, na forma que o sha256sum lê (o nome da cópia e .sha256). A cópia é lida sob o bloqueio do ficheiro, por isso não tem metade de um acrescento; os acrescentos esperam pela leitura da cópia. A cópia e o seu ficheiro SHA-256 são gravados no disco com a sua pasta antes de ser mostrado &quot;cópia: CAMINHO&quot;. Para repor uma cópia, copie-a para junto do ficheiro de dados com outro nome e dê-lhe o nome do ficheiro de dados (cp, depois mv): um programa que tenha o ficheiro de dados aberto dá por isso no seu acrescento, correção ou lista seguinte, e trabalha no ficheiro reposto.</translation>
    </message>
    <message>
        <source>Writes record N alone (counted from 1, as show counts): one client's own data, for a request to see it or to take it elsewhere. An erased record is refused.</source>
        <translation>Escreve só o registo N (contado a partir de 1, como conta o show): os dados de um só cliente, para um pedido de os ver ou de os levar para outro lado. Um registo apagado é recusado.</translation>
    </message>
    <message>
        <source>Prints record N of FILE, counted from 1 in file order (the list window's row), one line per field with its name as in the CSV header:
  Nome: Ana Sousa
An erased record is refused.</source>
        <translation>Mostra o registo N de FICHEIRO, contado a partir de 1 pela ordem do ficheiro (a linha da janela da lista), uma linha por campo com o seu nome como no cabeçalho do CSV:
  Nome: Ana Sousa
Um registo apagado é recusado.</translation>
    </message>
    <message>
        <source>FIELD=TEXT</source>
        <translation>CAMPO=TEXTO</translation>
    </message>
    <message>
        <source>Corrects record N of FILE: each FIELD, named as in the CSV header, gets TEXT (UTF-8). What the list window's correction refuses is refused, and nothing is written: ClienteNo (the number the program gave), a text longer than its field's room, a character Windows-1252 cannot hold, a Telefone that is not an area code of up to three digits in brackets (which may be left out) and nine digits. The record is written in place, whole or not at all, and only while it still holds what it held when set read it: when another program changed or erased it meanwhile, nothing is written, what it holds now is printed on standard error, and the exit status is 1. On success prints &quot;record N corrected&quot;.</source>
        <translation>Corrige o registo N de FICHEIRO: cada CAMPO, com o nome do cabeçalho do CSV, passa a ter TEXTO (UTF-8). O que a correção da janela da lista recusa é recusado, e nada é escrito: ClienteNo (o número que o programa deu), um texto maior do que o espaço do seu campo, um carácter que o Windows-1252 não tem, um Telefone que não seja um indicativo de até três algarismos entre parênteses (que pode faltar) e nove algarismos. O registo é escrito no seu lugar, todo ou nada, e só enquanto tiver o que tinha quando o set o leu: se outro programa o alterou ou apagou entretanto, nada é escrito, o que tem agora é mostrado na saída de erros, e o código de saída é 1. Quando corre bem mostra &quot;registo N corrigido&quot;.</translation>
    </message>
    <message>
        <source>Erases without asking.</source>
        <translation>Apaga sem perguntar.</translation>
    </message>
    <message>
        <source>Erases record N of FILE: its 738 bytes are overwritten with zero bytes, so nothing of the client stays in the file. The record keeps its place, so the numbers of the records after it do not change (compact removes it). Asks on the terminal first, naming the client; without a terminal it needs --yes. As set, it erases only a record that still holds what it held when it was read. On success prints &quot;record N erased&quot;.</source>
        <translation>Apaga o registo N de FICHEIRO: os seus 738 bytes passam a ser bytes zero, e nada do cliente fica no ficheiro. O registo fica no seu lugar, e os números dos registos seguintes não mudam (o compact retira-o). Pergunta primeiro no terminal, dizendo qual é o cliente; sem terminal precisa de --yes. Como o set, só apaga um registo que ainda tenha o que tinha quando foi lido. Quando corre bem mostra &quot;registo N apagado&quot;.</translation>
    </message>
    <message>
        <source>Removes the erased records of FILE: the others are written in order to a new file beside it, which is flushed and renamed onto FILE, under the file's lock; the bytes after the last whole record are left out. The records after an erased one then have lower numbers; a program that has FILE open finds the new file at its next change or list. Prints:
  erased records removed: 2
  records kept: 120</source>
        <translation>Retira os registos apagados de FICHEIRO: os outros são escritos, por ordem, num ficheiro novo ao lado, que é gravado no disco e renomeado para FICHEIRO, sob o bloqueio do ficheiro; os bytes depois do último registo inteiro ficam de fora. Os registos que vinham depois de um apagado passam a ter números mais baixos; um programa que tenha FICHEIRO aberto encontra o ficheiro novo na sua próxima alteração ou lista. Mostra:
  registos apagados retirados: 2
  registos mantidos: 120</translation>
    </message>
    <message>
        <source>erased records removed: %1
records kept: %2
</source>
        <translation>registos apagados retirados: %1
registos mantidos: %2
</translation>
    </message>
    <message>
        <source>bytes after the last whole record left out: %1
</source>
        <translation>bytes depois do último registo inteiro deixados de fora: %1
</translation>
    </message>
    <message>
        <source>Erase record %1 (%2)? Its data cannot be recovered. [y/N] </source>
        <translation>Apagar o registo %1 (%2)? Os seus dados não podem ser recuperados. [s/N] </translation>
    </message>
    <message>
        <source>y</source>
        <translation>s</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>sim</translation>
    </message>
    <message>
        <source>erase asks before it erases, and standard input is no terminal; give --yes to erase without asking</source>
        <translation>o erase pergunta antes de apagar, e a entrada padrão não é um terminal; dê --yes para apagar sem perguntar</translation>
    </message>
    <message>
        <source>nothing was erased.</source>
        <translation>nada foi apagado.</translation>
    </message>
    <message>
        <source>record %1 erased
</source>
        <translation>registo %1 apagado
</translation>
    </message>
    <message>
        <source>there is no record %1 in %2 (records: %3).</source>
        <translation>não há registo %1 em %2 (registos: %3).</translation>
    </message>
    <message>
        <source>record %1 was erased.</source>
        <translation>o registo %1 foi apagado.</translation>
    </message>
    <message>
        <source>client %1, %2, %3</source>
        <translation>cliente %1, %2, %3</translation>
    </message>
    <message>
        <source>no NIF</source>
        <translation>sem NIF</translation>
    </message>
    <message>
        <source>NIF %1</source>
        <translation>NIF %1</translation>
    </message>
    <message>
        <source>record %1 was erased by another program meanwhile; nothing was written.</source>
        <translation>o registo %1 foi apagado entretanto por outro programa; nada foi escrito.</translation>
    </message>
    <message>
        <source>record %1 was changed by another program meanwhile; nothing was written. It holds now:</source>
        <translation>o registo %1 foi alterado entretanto por outro programa; nada foi escrito. Agora tem:</translation>
    </message>
    <message>
        <source>%1: the text is not UTF-8</source>
        <translation>%1: o texto não é UTF-8</translation>
    </message>
    <message>
        <source>%1: the character %2 cannot be stored in Windows-1252</source>
        <translation>%1: o carácter %2 não pode ser guardado em Windows-1252</translation>
    </message>
    <message>
        <source>%1: the text cannot be stored in Windows-1252</source>
        <translation>%1: o texto não pode ser guardado em Windows-1252</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is no phone number: an area code of up to three digits in brackets, which may be left out, and nine digits</source>
        <translation>%1: &quot;%2&quot; não é um número de telefone: um indicativo de até três algarismos entre parênteses, que pode faltar, e nove algarismos</translation>
    </message>
    <message>
        <source>%1: %2 characters, more than its %3</source>
        <translation>%1: %2 caracteres, mais do que os seus %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not FIELD=TEXT</source>
        <translation>&quot;%1&quot; não é CAMPO=TEXTO</translation>
    </message>
    <message>
        <source>there is no field &quot;%1&quot;; the fields are %2</source>
        <translation>não há o campo &quot;%1&quot;; os campos são %2</translation>
    </message>
    <message>
        <source>ClienteNo is the number the program gave the client, and is not corrected</source>
        <translation>ClienteNo é o número que o programa deu ao cliente, e não se corrige</translation>
    </message>
    <message>
        <source>nothing was written.</source>
        <translation>nada foi escrito.</translation>
    </message>
    <message>
        <source>record %1 corrected
</source>
        <translation>registo %1 corrigido
</translation>
    </message>
    <message>
        <source>Reads FILE and prints one line per finding, &quot;record N: ...&quot;, N counted from 1 in file order (the list window's row), then a summary line. Findings: a NIF that is not 9 digits, whose first digits no NIF has (0, 4 other than 45, 92 to 97) or whose check digit is wrong, one that starts with 8 (sole traders' numbers, no longer given) and the final consumer's 999999990; a NIB that is not 21 digits (spaces allowed, also as PT50 and the 21 digits) or whose check digits are wrong; an e-mail without one @ and a dot in its domain, or with a blank; a phone that is not (ddd)ddddddddd, or a Portuguese one (area blank or 351) whose nine digits do not start with 2, 3, 6, 7, 8 or 9; a client number or a NIF already in an earlier record (blanks left out: &quot;123 456 789&quot; is 123456789); bytes at the end that make no whole record. Empty fields are no finding. Exit status 0 when nothing was found, 1 when something was. FILE is never written.</source>
        <translation>Lê FICHEIRO e mostra uma linha por problema, &quot;registo N: ...&quot;, com N contado a partir de 1 pela ordem do ficheiro (a linha da janela da lista), e depois uma linha de resumo. Problemas: um NIF que não tem 9 algarismos, que começa por algarismos que nenhum NIF tem (0, 4 sem ser 45, 92 a 97) ou cujo algarismo de controlo está errado, um que começa por 8 (números de empresários em nome individual, que já não são atribuídos) e o 999999990 do consumidor final; um NIB que não tem 21 algarismos (com espaços ou não, também como PT50 seguido dos 21 algarismos) ou cujos algarismos de controlo estão errados; um e-mail sem um só @ e um ponto no domínio, ou com um espaço em branco; um telefone que não é (ddd)ddddddddd, ou um português (indicativo em branco ou 351) cujos nove algarismos não começam por 2, 3, 6, 7, 8 ou 9; um número de cliente ou um NIF que já está num registo anterior (sem contar os espaços: &quot;123 456 789&quot; é 123456789); bytes no fim que não formam um registo inteiro. Campos vazios não são problema. Código de saída 0 quando nada foi encontrado, 1 quando alguma coisa foi. FICHEIRO nunca é escrito.</translation>
    </message>
    <message>
        <source>after record %1: 1 byte that makes no whole record
</source>
        <translation>depois do registo %1: 1 byte que não forma um registo inteiro
</translation>
    </message>
    <message>
        <source>1 record checked</source>
        <translation>1 registo verificado</translation>
    </message>
    <message>
        <source>%1 records checked</source>
        <translation>%1 registos verificados</translation>
    </message>
    <message>
        <source>nothing found</source>
        <translation>nada encontrado</translation>
    </message>
    <message>
        <source>1 finding</source>
        <translation>1 problema</translation>
    </message>
    <message>
        <source>%1 findings</source>
        <translation>%1 problemas</translation>
    </message>
    <message>
        <source>%1, %2
</source>
        <translation>%1, %2
</translation>
    </message>
    <message>
        <source>NIF %1: no NIF starts with %2</source>
        <translation>NIF %1: nenhum NIF começa por %2</translation>
    </message>
    <message>
        <source>NIF %1: starts with 8, a number of sole traders that is no longer given; the client may have a newer one</source>
        <translation>NIF %1: começa por 8, um número de empresário em nome individual que já não é atribuído; o cliente pode ter um mais recente</translation>
    </message>
    <message>
        <source>NIF %1: the final consumer's number (for a sale without a NIF), not the client's own</source>
        <translation>NIF %1: é o número do consumidor final (para uma venda sem NIF), não o do próprio cliente</translation>
    </message>
    <message>
        <source>e-mail %1: holds a blank</source>
        <translation>e-mail %1: contém um espaço em branco</translation>
    </message>
    <message>
        <source>phone %1: a Portuguese number starts with 2, 3, 6, 7, 8 or 9</source>
        <translation>telefone %1: um número português começa por 2, 3, 6, 7, 8 ou 9</translation>
    </message>
    <message>
        <source>the vCard is UTF-16; save it as UTF-8</source>
        <translation>o vCard está em UTF-16; guarde-o em UTF-8</translation>
    </message>
    <message>
        <source>not a vCard line: a property name, then a colon and its value</source>
        <translation>não é uma linha de vCard: o nome de uma propriedade, dois pontos e o seu valor</translation>
    </message>
    <message>
        <source>a property name longer than %1 characters</source>
        <translation>um nome de propriedade com mais de %1 caracteres</translation>
    </message>
    <message>
        <source>the parameters of %1 are longer than %2 bytes</source>
        <translation>os parâmetros de %1 têm mais de %2 bytes</translation>
    </message>
    <message>
        <source>the value of %1 is longer than %2 bytes</source>
        <translation>o valor de %1 tem mais de %2 bytes</translation>
    </message>
    <message>
        <source>a carriage return without a line feed</source>
        <translation>um retorno de carro sem mudança de linha</translation>
    </message>
    <message>
        <source>the control character %1, which a vCard holds only as an escape</source>
        <translation>o carácter de controlo %1, que um vCard só guarda como sequência de escape</translation>
    </message>
    <message>
        <source>%1 is encoded as %2, which is not read for a field</source>
        <translation>%1 está codificado como %2, que não é lido para um campo</translation>
    </message>
    <message>
        <source>%1 is not valid UTF-8 (a vCard is UTF-8 unless a CHARSET says otherwise)</source>
        <translation>%1 não é UTF-8 válido (um vCard é UTF-8 a menos que um CHARSET diga outra coisa)</translation>
    </message>
    <message>
        <source>%1 is in CHARSET=%2, which is not read (UTF-8, ISO-8859-1 and Windows-1252 are)</source>
        <translation>%1 está em CHARSET=%2, que não é lido (UTF-8, ISO-8859-1 e Windows-1252 são)</translation>
    </message>
    <message>
        <source>record %1: %2 holds the control character %3, which a vCard cannot hold; export such clients as CSV or .xlsx; nothing was written</source>
        <translation>registo %1: %2 contém o carácter de controlo %3, que um vCard não comporta; exporte esses clientes como CSV ou .xlsx; nada foi escrito</translation>
    </message>
    <message>
        <source>not a vCard: BEGIN:VCARD expected</source>
        <translation>não é um vCard: esperava-se BEGIN:VCARD</translation>
    </message>
    <message>
        <source>the card that starts here has no END:VCARD</source>
        <translation>o cartão que começa aqui não tem END:VCARD</translation>
    </message>
    <message>
        <source>END:%1 inside a vCard</source>
        <translation>END:%1 dentro de um vCard</translation>
    </message>
    <message>
        <source>a card inside a card, which is not read</source>
        <translation>um cartão dentro de um cartão, que não é lido</translation>
    </message>
    <message>
        <source>the card that starts here has no VERSION</source>
        <translation>o cartão que começa aqui não tem VERSION</translation>
    </message>
    <message>
        <source>vCard %1 is not read (4.0, 3.0 and 2.1 are)</source>
        <translation>o vCard %1 não é lido (4.0, 3.0 e 2.1 são)</translation>
    </message>
    <message>
        <source>ADR post office box</source>
        <translation>apartado do ADR</translation>
    </message>
    <message>
        <source>ADR extended address</source>
        <translation>endereço complementar do ADR</translation>
    </message>
    <message>
        <source>ADR region</source>
        <translation>região do ADR</translation>
    </message>
    <message>
        <source>ADR postal code</source>
        <translation>código postal do ADR</translation>
    </message>
    <message>
        <source>ADR country</source>
        <translation>país do ADR</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> e mais %1</translation>
    </message>
    <message>
        <source>vCard %1 (line %2): %3 left out</source>
        <translation>vCard %1 (linha %2): %3 deixado de fora</translation>
    </message>
    <message>
        <source>--encoding is for CSV; a vCard is UTF-8 or says its own</source>
        <translation>--encoding é para CSV; um vCard é UTF-8 ou indica a sua</translation>
    </message>
    <message>
        <source>a vCard file</source>
        <translation>um ficheiro de vCards</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Missing value after '%1'.</source>
        <translation>Falta um valor depois de '%1'.</translation>
    </message>
    <message>
        <source>Unexpected value after '%1'.</source>
        <translation>Valor inesperado depois de '%1'.</translation>
    </message>
</context>
</TS>
