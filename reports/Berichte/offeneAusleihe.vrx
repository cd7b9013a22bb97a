<?xml version="1.0" encoding="UTF-8"?>
<!-- Ausgeliehene Bücher: je Klasse die Leser mit ihren ausgeliehenen Medien. -->
<report paper="A4" orientation="portrait" margins="12,10,10,10" font="Liberation Sans,9">
  <var name="seit" default="''"/>
  <var name="Auswahl" default="''"/>
  <band type="pageHeader" height="20">
    <text x="0" y="0" w="130" h="8" font="bold,14">Ausgeliehene Bücher</text>
    <text x="130" y="1" w="58" h="6" align="right">Stand: [FormatDate('dd.mm.yyyy', Date())]</text>
    <text x="0" y="8" w="188" h="5" font="bold,9">[Auswahl]</text>
    <text x="0" y="13" w="16" h="5" font="bold,8">Inv.-Nr.</text>
    <text x="17" y="13" w="78" h="5" font="bold,8">Titel</text>
    <text x="96" y="13" w="36" h="5" font="bold,8">Autor</text>
    <text x="133" y="13" w="19" h="5" font="bold,8">ausgeliehen</text>
    <text x="153" y="13" w="19" h="5" font="bold,8">fällig am</text>
    <text x="173" y="13" w="15" h="5" font="bold,8" align="right">Tage über</text>
    <line x1="0" y1="18.5" x2="188" y2="18.5" width="0.3"/>
  </band>
  <group expr="[Klasse]">
    <band type="groupHeader" height="9">
      <text x="0" y="2" w="188" h="6" font="bold,11">Klasse [IIF(IsEmpty(Klasse), '(ohne Klasse)', Klasse)]</text>
    </band>
  </group>
  <group expr="[Kind_id]">
    <band type="groupHeader" height="6">
      <text x="2" y="0.5" w="186" h="5" font="bold,9">[Name], [Vorname]</text>
    </band>
    <band type="groupFooter" height="2"/>
  </group>
  <band type="detail" height="5">
    <text x="0" y="0" w="16" h="5">[Inventarnummer]</text>
    <text x="17" y="0" w="78" h="5" stretch="true">[Titel]</text>
    <text x="96" y="0" w="36" h="5" stretch="true">[Autorname][IIF(IsEmpty(Autorvorname), '', ', ' + Autorvorname)]</text>
    <text x="133" y="0" w="19" h="5">[FormatDate('dd.mm.yyyy', Datum)]</text>
    <text x="153" y="0" w="19" h="5">[IIF(IsEmpty(Bezeichnung), '', FormatDate('dd.mm.yyyy', Datum + ausleihfrist))]</text>
    <text x="173" y="0" w="15" h="5" align="right">[IIF(IsEmpty(Bezeichnung) or Date() - Datum - ausleihfrist &lt;= 0, '', Str(Date() - Datum - ausleihfrist))]</text>
  </band>
  <band type="summary" height="10">
    <line x1="0" y1="2" x2="188" y2="2" width="0.3"/>
    <text x="0" y="3" w="188" h="5" font="bold,9">Ausgeliehene Medien: [Count()]</text>
  </band>
  <band type="pageFooter" height="8">
    <line x1="0" y1="1" x2="188" y2="1" width="0.2"/>
    <text x="0" y="2" w="188" h="5" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
