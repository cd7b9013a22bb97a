<?xml version="1.0" encoding="UTF-8"?>
<!-- Mahnungen: je Leser ein Brief auf einer neuen Seite mit den überfälligen Medien und, wenn die
     Bibliothek Gebühren erhebt, der Gebühr bis heute (wie bei der Rückgabe berechnet: volle Wochen
     zum Wochensatz, übrige Tage zum Tagessatz, jeweils über die Leihfrist des Medientyps hinaus). -->
<report paper="A4" orientation="portrait" margins="20,15,15,15" font="Liberation Sans,10">
  <var name="vor" default="''"/>
  <var name="geb_tag" default="0"/>
  <var name="geb_woche" default="0"/>
  <var name="gebuehr" default="'F'"/>
  <group expr="[Id_1]" newPage="true" repeat="false">
    <band type="groupHeader" height="122">
      <text x="0" y="0" w="175" h="8" font="bold,14">Schulbibliothek</text>
      <line x1="0" y1="10" x2="175" y2="10" width="0.3"/>
      <text x="0" y="32" w="85" h="5" font="7">Schulbibliothek</text>
      <text x="0" y="38" w="85" h="25" font="11">
        [Vorname] [Name]
        [IIF(IsEmpty(Klasse), '', IIF(Klasse = 'L', 'Lehrkraft', 'Klasse ' + Klasse))]
        [Strasse]
        [Trim(plz + ' ' + Ort)]
      </text>
      <text x="115" y="70" w="60" h="5" align="right">[FormatDate('dd.mm.yyyy', Date())]</text>
      <text x="0" y="80" w="175" h="7" font="bold,12">Mahnung: überfällige Medien</text>
      <text x="0" y="90" w="175" h="5">[IIF(IsEmpty(Anrede), 'Hallo ' + Vorname, Anrede)],</text>
      <text x="0" y="97" w="175" h="12" wrap="true">die folgenden Medien wurden vor dem [vor] ausgeliehen und sind bis heute nicht in die Bibliothek zurückgekommen. Andere Leserinnen und Leser warten schon darauf.</text>
      <text x="0" y="115" w="16" h="5" font="bold,8">Inv.-Nr.</text>
      <text x="17" y="115" w="72" h="5" font="bold,8">Titel</text>
      <text x="90" y="115" w="36" h="5" font="bold,8">Autor</text>
      <text x="127" y="115" w="20" h="5" font="bold,8">ausgeliehen</text>
      <text x="148" y="115" w="13" h="5" font="bold,8" align="right">überfällig</text>
      <text x="161" y="115" w="14" h="5" font="bold,8" align="right">[IIF(gebuehr, 'Gebühr', '')]</text>
      <line x1="0" y1="120.5" x2="175" y2="120.5" width="0.3"/>
    </band>
    <band type="groupFooter" height="62">
      <line x1="0" y1="1" x2="175" y2="1" width="0.3"/>
      <text x="0" y="2" w="120" h="5" font="9">[Count()] [IIF(Count() = 1, 'Medium', 'Medien')]</text>
      <text x="100" y="2" w="75" h="5" font="bold,10" align="right">[IIF(gebuehr, 'Gebühr bis heute: ' + FormatFloat('0.00', Sum(IIF(DaysBetween(Datum, Date()) - ausleihfrist > 0, ((DaysBetween(Datum, Date()) - ausleihfrist) mod 7) * geb_tag + ((DaysBetween(Datum, Date()) - ausleihfrist) div 7) * geb_woche, 0))) + ' €', '')]</text>
      <text x="0" y="12" w="175" h="16" wrap="true">Bitte die Medien in den nächsten Tagen in der Bibliothek abgeben. Ist ein Medium verloren gegangen oder beschädigt worden, bitten wir um eine kurze Nachricht, damit wir gemeinsam eine Lösung finden.[IIF(gebuehr, ' Die Gebühr wächst mit jedem weiteren Tag.', '')]</text>
      <text x="0" y="32" w="175" h="5">Vielen Dank!</text>
      <text x="0" y="42" w="175" h="5">Mit freundlichen Grüßen</text>
      <text x="0" y="48" w="175" h="5">Die Schulbibliothek</text>
    </band>
  </group>
  <band type="detail" height="5.5">
    <text x="0" y="0.5" w="16" h="5">[Inventarnummer]</text>
    <text x="17" y="0.5" w="72" h="5" stretch="true">[Titel]</text>
    <text x="90" y="0.5" w="36" h="5" stretch="true">[Autorname][IIF(IsEmpty(Autorvorname), '', ', ' + Autorvorname)]</text>
    <text x="127" y="0.5" w="20" h="5">[FormatDate('dd.mm.yyyy', Datum)]</text>
    <text x="148" y="0.5" w="13" h="5" align="right">[IIF(DaysBetween(Datum, Date()) - ausleihfrist > 0, Str(DaysBetween(Datum, Date()) - ausleihfrist) + ' Tage', '')]</text>
    <text x="161" y="0.5" w="14" h="5" align="right">[IIF(gebuehr, FormatFloat('0.00', IIF(DaysBetween(Datum, Date()) - ausleihfrist > 0, ((DaysBetween(Datum, Date()) - ausleihfrist) mod 7) * geb_tag + ((DaysBetween(Datum, Date()) - ausleihfrist) div 7) * geb_woche, 0)) + ' €', '')]</text>
  </band>
</report>
