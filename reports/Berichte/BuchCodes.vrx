<?xml version="1.0" encoding="UTF-8"?>
<!-- Buchaufkleber: 40 Etiketten 52,5 x 29,7 mm je A4-Bogen (4 Spalten, 10 Zeilen, randlos). -->
<report paper="A4" orientation="portrait" margins="0,0,0,0" font="Liberation Sans,7">
  <band type="detail" height="29.7" columns="4" columnGap="0" columnWidth="52.5">
    <text x="4" y="2" w="44.5" h="3.5" font="6" align="center">Bibliothek</text>
    <barcode x="5.25" y="5.5" w="42" h="21.5" type="ean13">[Barcode]</barcode>
  </band>
</report>
