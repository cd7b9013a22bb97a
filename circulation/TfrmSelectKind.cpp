/*
 * Sets up the picker among several readers found. It hands PickerForm the data module, the readers
 * data set, a German caption and prompt, and three field-name lists. Unlike the copies picker, its
 * second list is empty. The constructor itself only adds the object name.
 */
#include "circulation/TfrmSelectKind.h"

namespace kolvu {

TfrmSelectKind::TfrmSelectKind(TdmVudadov& dm, db::DataSet& readers, QWidget* parent)
    : PickerForm(
          dm, readers, QStringLiteral("Mehrere Leser gefunden"),
          QStringLiteral("Es wurden mehrere Leser mit diesem Namen gefunden. Bitte wählen Sie den Leser aus, "
                         "der verwendet werden soll."),
          {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Geschlecht"),
           QStringLiteral("GebJahr"), QStringLiteral("Klasse"), QStringLiteral("Barcode"),
           QStringLiteral("Plz"), QStringLiteral("Ort"), QStringLiteral("Strasse"),
           QStringLiteral("markiert")},
          {},
          {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Barcode"),
           QStringLiteral("Ort"), QStringLiteral("Strasse")},
          parent) {
    // The object name is set after PickerForm's constructor has built the form.
    setObjectName(QStringLiteral("frmSelectKind"));
}

} // namespace kolvu
