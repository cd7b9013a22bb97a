<?xml version="1.0" encoding="UTF-8"?>
<!-- Bibliotheksausweise im Scheckkartenformat (85,6 x 54 mm), zehn auf einem A4-Bogen. -->
<report paper="A4" orientation="portrait" margins="17,9,17,9" font="Liberation Sans,10">
  <band type="detail" height="54" columns="2" columnGap="4.8" columnWidth="85.6" rowGap="1.5">
    <rect x="0" y="0" w="85.6" h="54" width="0.2"/>
    <rect x="0" y="0" w="85.6" h="10" width="0" fill="#e6e6e6"/>
    <text x="4" y="1.5" w="78" h="7" font="bold,12">Bibliotheksausweis</text>
    <text x="4" y="13" w="78" h="7" font="bold,13">[Vorname] [Name]</text>
    <text x="4" y="20" w="78" h="5" font="10">[IIF(IsEmpty(Klasse), '', IIF(Klasse = 'L', 'Lehrkraft', 'Klasse ' + Klasse))]</text>
    <barcode x="15" y="27" w="55.6" h="24" type="ean13">[Barcode]</barcode>
  </band>
</report>
