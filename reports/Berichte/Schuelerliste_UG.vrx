<?xml version="1.0" encoding="UTF-8"?>
<!-- Leserliste ohne Gruppen: alle Leser nach Namen. -->
<report paper="A4" orientation="portrait" margins="15,10,12,10" font="Liberation Sans,10">
  <band type="pageHeader" height="20">
    <text x="0" y="0" w="120" h="8" font="bold,14">Leserliste</text>
    <text x="120" y="1" w="63" h="6" align="right" font="9">Stand: [FormatDate('dd.mm.yyyy', Date())]</text>
    <text x="0" y="13" w="12" h="5" font="bold,8">Nr.</text>
    <text x="13" y="13" w="55" h="5" font="bold,8">Name</text>
    <text x="69" y="13" w="50" h="5" font="bold,8">Vorname</text>
    <text x="120" y="13" w="25" h="5" font="bold,8">Klasse</text>
    <text x="146" y="13" w="37" h="5" font="bold,8">Ausweis</text>
    <line x1="0" y1="18.5" x2="183" y2="18.5" width="0.3"/>
  </band>
  <band type="detail" height="6">
    <text x="0" y="0.5" w="12" h="5">[Line].</text>
    <text x="13" y="0.5" w="55" h="5">[Name]</text>
    <text x="69" y="0.5" w="50" h="5">[Vorname]</text>
    <text x="120" y="0.5" w="25" h="5">[Klasse]</text>
    <text x="146" y="0.5" w="37" h="5">[Barcode]</text>
    <line x1="0" y1="6" x2="183" y2="6" width="0.1"/>
  </band>
  <band type="summary" height="10">
    <text x="0" y="3" w="183" h="5" font="bold,9">Anzahl der Leser: [Count()]</text>
  </band>
  <band type="pageFooter" height="8">
    <text x="0" y="2" w="183" h="5" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
