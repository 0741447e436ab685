<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>malvorin</name>
    <message>
        <source>usage: malvorin [FILE]
       malvorin --help | --version
</source>
        <translation>uso: malvorin [FICHEIRO]
     malvorin --help | --version
</translation>
    </message>
    <message>
        <source>Malvorin is a client register for a small business: a form in Portuguese for a client's
details, which &quot;Adicionar Utilizador&quot; adds to a data file, and a list of the file's clients
(&quot;Banco de Dados&quot;) to browse, find by name, print (Ctrl+P) and copy back into the form.

  FILE          A data file to open at start, as &quot;Abrir BD&quot; opens one; a failure is shown
                as &quot;Abrir BD&quot; shows it.
  --help        Prints this text.
  --version     Prints the program's version.

The data folder is $XDG_DATA_HOME/malvorin, or ~/.local/share/malvorin. At start, when it
holds no data file, the program makes the empty data file clientes.txt there for a first try,
and &quot;Abrir BD&quot; opens in that folder. Once a day, at the first data file opened that day, a
backup of it goes into the folder copias inside the data folder; the last seven of each data
file are kept. malvorin-cli works on data files from the command line.

Qt's own options (-platform, -style ...) are taken as well.
</source>
        <translation>O Malvorin é um registo de clientes para um pequeno negócio: um formulário em português
com os dados de um cliente, que &quot;Adicionar Utilizador&quot; acrescenta a um ficheiro de dados, e a
lista dos clientes do ficheiro (&quot;Banco de Dados&quot;), para percorrer, procurar pelo nome,
imprimir (Ctrl+P) e copiar de volta para o formulário.

  FICHEIRO      Um ficheiro de dados a abrir no arranque, como &quot;Abrir BD&quot; o abre; uma
                falha é mostrada como &quot;Abrir BD&quot; a mostra.
  --help        Mostra este texto.
  --version     Mostra a versão do programa.

A pasta de dados é $XDG_DATA_HOME/malvorin, ou ~/.local/share/malvorin. No arranque, quando
não tem nenhum ficheiro de dados, o programa cria lá o ficheiro de dados vazio clientes.txt
para uma primeira experiência, e &quot;Abrir BD&quot; abre nessa pasta. Uma vez por dia, no primeiro
ficheiro de dados aberto nesse dia, uma cópia de segurança dele vai para a pasta copias dentro
da pasta de dados; ficam as sete últimas de cada ficheiro de dados. O malvorin-cli trabalha
com ficheiros de dados a partir da linha de comandos.

As opções próprias do Qt (-platform, -style ...) também são aceites.
</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;</source>
        <translation>opção desconhecida &quot;%1&quot;</translation>
    </message>
    <message>
        <source>one FILE at most</source>
        <translation>um FICHEIRO no máximo</translation>
    </message>
</context>
</TS>
