<?xml version="1.0" encoding="UTF-8"?>
<!-- Lernmittel-Leihschein eines Schülers (DIN A5): die ihm ausgeliehenen Schulbücher mit den
     Unterschriften, dass er sie erhalten hat. -->
<report paper="A5" orientation="portrait" margins="12,10,10,10" font="Liberation Sans,9">
  <band type="title" height="38">
    <text x="0" y="0" w="126" h="8" font="bold,14">Lernmittel-Leihschein</text>
    <text x="0" y="9" w="126" h="5" font="8">Schulbibliothek · ausgestellt am [FormatDate('dd.mm.yyyy', Date())]</text>
    <line x1="0" y1="15" x2="126" y2="15" width="0.3"/>
    <text x="0" y="18" w="20" h="5" font="8">Name:</text>
    <text x="20" y="17.5" w="106" h="6" font="bold,11">[Vorname] [Name]</text>
    <text x="0" y="24" w="20" h="5" font="8">Klasse:</text>
    <text x="20" y="23.5" w="106" h="6" font="bold,11">[IIF(IsEmpty(Klasse), '–', IIF(Klasse = 'L', 'Lehrkraft', Klasse))]</text>
    <text x="0" y="32" w="16" h="5" font="bold,8">Inv.-Nr.</text>
    <text x="17" y="32" w="62" h="5" font="bold,8">Titel</text>
    <text x="80" y="32" w="26" h="5" font="bold,8">Fach</text>
    <text x="107" y="32" w="19" h="5" font="bold,8">ausgeliehen</text>
    <line x1="0" y1="37" x2="126" y2="37" width="0.3"/>
  </band>
  <band type="detail" height="5.5">
    <text x="0" y="0.5" w="16" h="5">[Inventarnummer]</text>
    <text x="17" y="0.5" w="62" h="5" stretch="true">[Titel]</text>
    <text x="80" y="0.5" w="26" h="5" stretch="true">[Schulfach]</text>
    <text x="107" y="0.5" w="19" h="5">[FormatDate('dd.mm.yyyy', Datum)]</text>
  </band>
  <band type="summary" height="58">
    <line x1="0" y1="1" x2="126" y2="1" width="0.3"/>
    <text x="0" y="2" w="126" h="5" font="8">Anzahl: [Count()]</text>
    <text x="0" y="10" w="126" h="16" wrap="true" font="8.5">Die aufgeführten Lernmittel habe ich erhalten. Ich gehe sorgfältig mit ihnen um und gebe sie am Ende des Schuljahres oder beim Verlassen der Schule unbeschädigt zurück. Für verlorene oder beschädigte Lernmittel muss Ersatz geleistet werden.</text>
    <line x1="0" y1="40" x2="58" y2="40" width="0.2"/>
    <line x1="68" y1="40" x2="126" y2="40" width="0.2"/>
    <text x="0" y="41" w="58" h="4" font="7">Datum, Unterschrift der Schülerin / des Schülers</text>
    <text x="68" y="41" w="58" h="4" font="7">Unterschrift einer/eines Erziehungsberechtigten</text>
  </band>
</report>
