<?xml version="1.0" encoding="UTF-8"?>
<!-- Buchaufkleber: 40 Etiketten 52,5 x 29,7 mm je A4-Bogen (4 Spalten, 10 Zeilen, randlos).
     Alles Gedruckte bleibt mindestens 5 mm vom Rand jedes Etiketts und damit des Bogens, den
     viele Laserdrucker an seinen äußeren 4 bis 5 mm nicht bedrucken: auch die Ziffern unter
     dem Strichcode mit ihren Unterlängen. -->
<report paper="A4" orientation="portrait" margins="0,0,0,0" font="Liberation Sans,7">
  <band type="detail" height="29.7" columns="4" columnGap="0" columnWidth="52.5">
    <text x="5" y="5" w="42.5" h="3" font="6" align="center">Bibliothek</text>
    <barcode x="5.25" y="8.2" w="42" h="15.8" type="ean13">[Barcode]</barcode>
  </band>
</report>
