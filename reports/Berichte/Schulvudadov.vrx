<?xml version="1.0" encoding="UTF-8"?>
<!-- Ausgeliehene Schulbücher: je Klasse und Schüler. -->
<report paper="A4" orientation="portrait" margins="12,10,10,10" font="Liberation Sans,9">
  <var name="seit" default="''"/>
  <var name="Auswahl" default="''"/>
  <band type="pageHeader" height="20">
    <text x="0" y="0" w="130" h="8" font="bold,14">Ausgeliehene Schulbücher</text>
    <text x="130" y="1" w="58" h="6" align="right">Stand: [FormatDate('dd.mm.yyyy', Date())]</text>
    <text x="0" y="8" w="188" h="5" font="bold,9">[Auswahl]</text>
    <text x="0" y="13" w="16" h="5" font="bold,8">Inv.-Nr.</text>
    <text x="17" y="13" w="88" h="5" font="bold,8">Titel</text>
    <text x="106" y="13" w="32" h="5" font="bold,8">Schulfach</text>
    <text x="139" y="13" w="28" h="5" font="bold,8">ISBN</text>
    <text x="168" y="13" w="20" h="5" font="bold,8">ausgeliehen</text>
    <line x1="0" y1="18.5" x2="188" y2="18.5" width="0.3"/>
  </band>
  <group expr="[Klasse]">
    <band type="groupHeader" height="9">
      <text x="0" y="2" w="188" h="6" font="bold,11">Klasse [IIF(IsEmpty(Klasse), '(ohne Klasse)', Klasse)]</text>
    </band>
  </group>
  <group expr="[Kind_id]">
    <band type="groupHeader" height="6">
      <text x="2" y="0.5" w="150" h="5" font="bold,9">[Name], [Vorname]</text>
      <text x="152" y="0.5" w="36" h="5" align="right" font="8">[Count()] [IIF(Count() = 1, 'Buch', 'Bücher')]</text>
    </band>
    <band type="groupFooter" height="2"/>
  </group>
  <band type="detail" height="5">
    <text x="0" y="0" w="16" h="5">[Inventarnummer]</text>
    <text x="17" y="0" w="88" h="5" stretch="true">[Titel]</text>
    <text x="106" y="0" w="32" h="5">[Schulfach]</text>
    <text x="139" y="0" w="28" h="5">[ISBN]</text>
    <text x="168" y="0" w="20" h="5">[FormatDate('dd.mm.yyyy', Datum)]</text>
  </band>
  <band type="summary" height="10">
    <line x1="0" y1="2" x2="188" y2="2" width="0.3"/>
    <text x="0" y="3" w="188" h="5" font="bold,9">Ausgeliehene Schulbücher: [Count()]</text>
  </band>
  <band type="pageFooter" height="8">
    <line x1="0" y1="1" x2="188" y2="1" width="0.2"/>
    <text x="0" y="2" w="188" h="5" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
