<?xml version="1.0" encoding="UTF-8"?>
<!-- Prüfliste zum Ausfüllen: je Medium ein Kästchen zum Abhaken und Platz für eine Bemerkung. -->
<report paper="A4" orientation="portrait" margins="12,10,10,10" font="Liberation Sans,9">
  <var name="seit" default="''"/>
  <var name="Auswahl" default="''"/>
  <band type="pageHeader" height="24">
    <text x="0" y="0" w="130" h="8" font="bold,14">Prüfliste</text>
    <text x="130" y="1" w="58" h="6" align="right">Stand: [FormatDate('dd.mm.yyyy', Date())]</text>
    <text x="0" y="8" w="188" h="4.5" font="bold,8.5">[Auswahl]</text>
    <text x="0" y="12.5" w="188" h="4.5" font="8">Geprüft von: ____________________   am: ______________</text>
    <text x="0" y="17" w="9" h="5" font="bold,8">da</text>
    <text x="10" y="17" w="16" h="5" font="bold,8">Inv.-Nr.</text>
    <text x="27" y="17" w="75" h="5" font="bold,8">Titel</text>
    <text x="103" y="17" w="30" h="5" font="bold,8">Rückenlabel</text>
    <text x="134" y="17" w="54" h="5" font="bold,8">Bemerkung</text>
    <line x1="0" y1="22.5" x2="188" y2="22.5" width="0.3"/>
  </band>
  <band type="detail" height="7">
    <rect x="1" y="1" w="5" h="5" width="0.3"/>
    <text x="10" y="1" w="16" h="5">[Inventarnummer]</text>
    <text x="27" y="1" w="75" h="5" stretch="true">[Titel]</text>
    <text x="103" y="1" w="30" h="5">[RLabel]</text>
    <line x1="134" y1="6" x2="188" y2="6" width="0.15"/>
  </band>
  <band type="summary" height="10">
    <text x="0" y="3" w="188" h="5" font="bold,9">Anzahl der Medien: [Count()]</text>
  </band>
  <band type="pageFooter" height="8">
    <line x1="0" y1="1" x2="188" y2="1" width="0.2"/>
    <text x="0" y="2" w="188" h="5" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
