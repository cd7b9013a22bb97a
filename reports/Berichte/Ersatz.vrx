<?xml version="1.0" encoding="UTF-8"?>
<!-- Ersatzforderung: je Leser ein Brief auf einer neuen Seite mit den Medien, die nach seiner
     Rückgabe das gewählte Kennzeichen tragen (beschädigt, verloren ...), und ihrem Preis. -->
<report paper="A4" orientation="portrait" margins="20,15,15,15" font="Liberation Sans,10">
  <var name="Kennzeichen" default="''"/>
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
      <text x="0" y="80" w="175" h="7" font="bold,12">Ersatzforderung für Medien der Bibliothek</text>
      <text x="0" y="90" w="175" h="5">[IIF(IsEmpty(Anrede), 'Hallo ' + Vorname, Anrede)],</text>
      <text x="0" y="97" w="175" h="12" wrap="true">die folgenden Medien wurden zuletzt auf diesen Namen ausgeliehen. Nach ihrer Rückgabe wurde bei ihnen [IIF(IsEmpty(Kennzeichen), 'ein Schaden', 'das Kennzeichen »' + Kennzeichen + '«')] vermerkt:</text>
      <text x="0" y="115" w="16" h="5" font="bold,8">Inv.-Nr.</text>
      <text x="17" y="115" w="100" h="5" font="bold,8">Titel</text>
      <text x="118" y="115" w="25" h="5" font="bold,8">zurückgegeben</text>
      <text x="150" y="115" w="25" h="5" font="bold,8" align="right">Preis</text>
      <line x1="0" y1="120.5" x2="175" y2="120.5" width="0.3"/>
    </band>
    <band type="groupFooter" height="62">
      <line x1="0" y1="1" x2="175" y2="1" width="0.3"/>
      <text x="100" y="2" w="75" h="5" font="bold,10" align="right">[IIF(Sum(preis) > 0, 'Zusammen: ' + FormatFloat('0.00', Sum(preis)) + ' €', '')]</text>
      <text x="0" y="12" w="175" h="16" wrap="true">Wir bitten darum, die Medien zu ersetzen: durch ein neues Exemplar desselben Titels oder durch Erstattung des Preises. Bei Fragen sind wir gern in der Bibliothek zu sprechen.</text>
      <text x="0" y="32" w="175" h="5">Vielen Dank!</text>
      <text x="0" y="42" w="175" h="5">Mit freundlichen Grüßen</text>
      <text x="0" y="48" w="175" h="5">Die Schulbibliothek</text>
    </band>
  </group>
  <band type="detail" height="5.5">
    <text x="0" y="0.5" w="16" h="5">[Inventarnummer]</text>
    <text x="17" y="0.5" w="100" h="5" stretch="true">[Titel]</text>
    <text x="118" y="0.5" w="25" h="5">[FormatDate('dd.mm.yyyy', Protokolldatum)]</text>
    <text x="150" y="0.5" w="25" h="5" align="right">[IIF(preis > 0, FormatFloat('0.00', preis) + ' €', '')]</text>
  </band>
</report>
