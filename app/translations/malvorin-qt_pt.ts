<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Qt's own texts where Debian's Portuguese catalogues have them wrong: installed over them. -->
<TS version="2.1" language="pt_PT">
<context>
    <name>QFileDialog</name>
    <message>
        <source>Files of type:</source>
        <translation>Ficheiros do tipo:</translation>
    </message>
</context>
</TS>
