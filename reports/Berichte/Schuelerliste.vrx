<?xml version="1.0" encoding="UTF-8"?>
<!-- Leserliste nach Klassen: jede Klasse auf einer eigenen Seite. -->
<report paper="A4" orientation="portrait" margins="15,10,12,10" font="Liberation Sans,10">
  <band type="pageHeader" height="12">
    <text x="0" y="0" w="120" h="8" font="bold,14">Leserliste</text>
    <text x="120" y="1" w="63" h="6" align="right" font="9">Stand: [FormatDate('dd.mm.yyyy', Date())]</text>
  </band>
  <group expr="[Klasse]" newPage="true">
    <band type="groupHeader" height="16">
      <text x="0" y="1" w="183" h="7" font="bold,12">Klasse [IIF(IsEmpty(Klasse), '(ohne Klasse)', Klasse)]</text>
      <text x="0" y="10" w="10" h="5" font="bold,8">Nr.</text>
      <text x="11" y="10" w="55" h="5" font="bold,8">Name</text>
      <text x="67" y="10" w="50" h="5" font="bold,8">Vorname</text>
      <text x="118" y="10" w="30" h="5" font="bold,8">Ausweis</text>
      <text x="149" y="10" w="34" h="5" font="bold,8">Benutzer</text>
      <line x1="0" y1="15.5" x2="183" y2="15.5" width="0.3"/>
    </band>
    <band type="groupFooter" height="10">
      <text x="0" y="2" w="183" h="5" font="bold,9">[Count()] Leser in Klasse [Klasse]</text>
    </band>
  </group>
  <band type="detail" height="6">
    <text x="0" y="0.5" w="10" h="5">[Line].</text>
    <text x="11" y="0.5" w="55" h="5">[Name]</text>
    <text x="67" y="0.5" w="50" h="5">[Vorname]</text>
    <text x="118" y="0.5" w="30" h="5">[Barcode]</text>
    <text x="149" y="0.5" w="34" h="5">[Username]</text>
    <line x1="0" y1="6" x2="183" y2="6" width="0.1"/>
  </band>
  <band type="pageFooter" height="8">
    <text x="0" y="2" w="183" h="5" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
