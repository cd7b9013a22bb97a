#pragma once
// TfrmSelectKind: the picker among several readers found (the desk and the reader search use it).

#include "circulation/PickerForm.h"

namespace kolvu {

// Shows the readers of the given data set (qryAusleih_Leser at the desk).
class TfrmSelectKind : public PickerForm {
    Q_OBJECT

public:
    TfrmSelectKind(TdmVudadov& dm, db::DataSet& readers, QWidget* parent = nullptr);
};

} // namespace kolvu
