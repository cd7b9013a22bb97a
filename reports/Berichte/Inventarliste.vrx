<?xml version="1.0" encoding="UTF-8"?>
<!-- Inventarliste: alle (gewählten) Medien mit Autor und Ausleiher. -->
<report paper="A4" orientation="portrait" margins="12,10,10,10" font="Liberation Sans,8">
  <var name="seit" default="''"/>
  <var name="Auswahl" default="''"/>
  <band type="pageHeader" height="20">
    <text x="0" y="0" w="130" h="7" font="bold,13">Inventarliste</text>
    <text x="130" y="1" w="58" h="6" align="right" font="9">Stand: [FormatDate('dd.mm.yyyy', Date())]</text>
    <text x="0" y="7.5" w="188" h="4.5" font="bold,8.5">[Auswahl]</text>
    <text x="0" y="13" w="15" h="5" font="bold,8">Inv.-Nr.</text>
    <text x="16" y="13" w="70" h="5" font="bold,8">Titel</text>
    <text x="87" y="13" w="38" h="5" font="bold,8">Autor</text>
    <text x="126" y="13" w="24" h="5" font="bold,8">Barcode</text>
    <text x="151" y="13" w="37" h="5" font="bold,8">ausgeliehen an</text>
    <line x1="0" y1="18.5" x2="188" y2="18.5" width="0.3"/>
  </band>
  <band type="detail" height="4.8">
    <text x="0" y="0.2" w="15" h="4.6">[Inventarnummer]</text>
    <text x="16" y="0.2" w="70" h="4.6" stretch="true">[Titel]</text>
    <text x="87" y="0.2" w="38" h="4.6">[Autorname]</text>
    <text x="126" y="0.2" w="24" h="4.6">[Barcode]</text>
    <text x="151" y="0.2" w="37" h="4.6">[Kindname][IIF(IsEmpty(Klasse), '', ' (' + Klasse + ')')]</text>
  </band>
  <band type="summary" height="10">
    <line x1="0" y1="2" x2="188" y2="2" width="0.3"/>
    <text x="0" y="3" w="188" h="5" font="bold,9">Anzahl der Medien: [Count()]</text>
  </band>
  <band type="pageFooter" height="7">
    <line x1="0" y1="1" x2="188" y2="1" width="0.2"/>
    <text x="0" y="2" w="188" h="4" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
