<?xml version="1.0" encoding="UTF-8"?>
<!-- Ausleihstatistik: die Medien nach der Zahl ihrer Ausleihen im Zeitraum. -->
<report paper="A4" orientation="portrait" margins="12,10,10,10" font="Liberation Sans,8.5">
  <var name="von" default="''"/>
  <var name="bis" default="''"/>
  <band type="pageHeader" height="21">
    <text x="0" y="0" w="188" h="8" font="bold,14">Ausleihstatistik</text>
    <text x="0" y="8" w="188" h="5" font="9">Ausleihen vom [von] bis [bis]</text>
    <text x="0" y="15" w="9" h="5" font="bold,8">Platz</text>
    <text x="10" y="15" w="15" h="5" font="bold,8">Inv.-Nr.</text>
    <text x="26" y="15" w="80" h="5" font="bold,8">Titel</text>
    <text x="107" y="15" w="25" h="5" font="bold,8">EAN</text>
    <text x="133" y="15" w="15" h="5" font="bold,8" align="right">Anzahl</text>
    <text x="149" y="15" w="13" h="5" font="bold,8" align="right">Ø Tage</text>
    <text x="163" y="15" w="12" h="5" font="bold,8" align="right">min.</text>
    <text x="176" y="15" w="12" h="5" font="bold,8" align="right">max.</text>
    <line x1="0" y1="20.5" x2="188" y2="20.5" width="0.3"/>
  </band>
  <band type="detail" height="5">
    <text x="0" y="0" w="9" h="5">[Line].</text>
    <text x="10" y="0" w="15" h="5">[Inventarnummer]</text>
    <text x="26" y="0" w="80" h="5" stretch="true">[Titel]</text>
    <text x="107" y="0" w="25" h="5">[EAN]</text>
    <text x="133" y="0" w="15" h="5" align="right">[Anzahl]</text>
    <text x="149" y="0" w="13" h="5" align="right">[FormatFloat('0.0', Dauer)]</text>
    <text x="163" y="0" w="12" h="5" align="right">[FormatFloat('0.0', MinDauer)]</text>
    <text x="176" y="0" w="12" h="5" align="right">[FormatFloat('0.0', MaxDauer)]</text>
  </band>
  <band type="summary" height="12">
    <line x1="0" y1="2" x2="188" y2="2" width="0.3"/>
    <text x="0" y="3" w="188" h="5" font="bold,9">[Count()] Medien, zusammen [Sum(Anzahl)] Ausleihen, im Mittel [FormatFloat('0.0', Avg(Dauer))] Tage</text>
  </band>
  <band type="pageFooter" height="8">
    <line x1="0" y1="1" x2="188" y2="1" width="0.2"/>
    <text x="0" y="2" w="188" h="5" font="7" align="center">Seite [Page] von [TotalPages]</text>
  </band>
</report>
