<?xml version="1.0" encoding="UTF-8"?>
<!-- Beleg der Ausleihen und Rückgaben eines Lesers am heutigen Tag (DIN A5): ein Ausleihbeleg,
     sobald der Leser heute etwas ausgeliehen hat, sonst ein Rückgabebeleg ohne Rückgabefrist. -->
<report paper="A5" orientation="portrait" margins="10,10,10,10" font="Liberation Sans,9">
  <var name="Datum" default="''"/>
  <var name="Kind" default="''"/>
  <band type="title" height="26">
    <text x="0" y="0" w="128" h="8" font="bold,14">[IIF(Sum(IIF(Aktion = 'Ausleihe', 1, 0)) = 0, 'Rückgabebeleg', 'Ausleihbeleg')]</text>
    <text x="0" y="9" w="128" h="6" font="bold,11">[Vorname] [Name][IIF(IsEmpty(Klasse), '', ', Klasse ' + Klasse)]</text>
    <text x="0" y="15" w="128" h="5">am [Copy(Datum, 4, 2)].[Copy(Datum, 1, 2)].[Copy(Datum, 7, 4)]</text>
    <line x1="0" y1="24" x2="128" y2="24" width="0.3"/>
  </band>
  <group expr="[Aktion]">
    <band type="groupHeader" height="12">
      <text x="0" y="2" w="128" h="5" font="bold,10">[IIF(Aktion = 'Ausleihe', 'Ausgeliehen', IIF(Aktion = 'Rückgabe', 'Zurückgegeben', Aktion))]</text>
      <text x="0" y="7" w="15" h="4" font="bold,7">Inv.-Nr.</text>
      <text x="16" y="7" w="82" h="4" font="bold,7">Titel</text>
      <text x="100" y="7" w="28" h="4" font="bold,7" align="right">[IIF(Aktion = 'Ausleihe', 'zurück bis', '')]</text>
    </band>
    <band type="groupFooter" height="4"/>
  </group>
  <band type="detail" height="5">
    <text x="0" y="0" w="15" h="5">[Inventarnummer]</text>
    <text x="16" y="0" w="82" h="5" stretch="true">[Titel]</text>
    <text x="100" y="0" w="28" h="5" align="right" font="bold,9">[IIF(Aktion = 'Ausleihe', FormatDate('dd.mm.yyyy', Frist), '')]</text>
  </band>
  <band type="summary" height="16">
    <line x1="0" y1="2" x2="128" y2="2" width="0.3"/>
    <text x="0" y="4" w="128" h="10" stretch="true" font="8">[IIF(Sum(IIF(Aktion = 'Ausleihe', 1, 0)) = 0, 'Die Medien sind zurückgegeben. Vielen Dank!', 'Bitte bringe die ausgeliehenen Medien bis zum angegebenen Tag zurück. Vielen Dank!')]</text>
  </band>
</report>
