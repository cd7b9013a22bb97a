/*
 * Sets up the picker among several copies found for one search number. Everything is handed to
 * PickerForm: the data module, the copies data set, a German caption and prompt, and three lists
 * of field names. The first list holds eighteen fields, the second only "ISBN", and the third
 * four. The constructor itself only adds the object name.
 */
#include "circulation/TfrmSelectBuch.h"

namespace kolvu {

TfrmSelectBuch::TfrmSelectBuch(TdmVudadov& dm, db::DataSet& copies, QWidget* parent)
    : PickerForm(
          dm, copies, QStringLiteral("Mehrere Bücher gefunden"),
          QStringLiteral("Es wurden mehrere Bücher zu dieser Suchnummer gefunden. Bitte wählen Sie das Buch "
                         "aus, das verwendet werden soll."),
          {QStringLiteral("Titel"), QStringLiteral("Inventarnummer"), QStringLiteral("Barcode"),
           QStringLiteral("ISBN"), QStringLiteral("RLabel"), QStringLiteral("IstSchulbuch"),
           QStringLiteral("Schulfach"), QStringLiteral("Datum"), QStringLiteral("Jahr"),
           QStringLiteral("Stichwort"), QStringLiteral("lesealter"), QStringLiteral("Medientyp"),
           QStringLiteral("preis"), QStringLiteral("Freitext1"), QStringLiteral("Freitext2"),
           QStringLiteral("Freitext3"), QStringLiteral("Freitext4"), QStringLiteral("Freitext5")},
          {QStringLiteral("ISBN")},
          {QStringLiteral("Titel"), QStringLiteral("Barcode"), QStringLiteral("ISBN"),
           QStringLiteral("Stichwort")},
          parent) {
    // The object name is set after PickerForm's constructor has built the form.
    setObjectName(QStringLiteral("frmSelectBuch"));
}

} // namespace kolvu
