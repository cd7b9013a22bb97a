#pragma once
// TfrmSelectBuch: the picker among several copies found for one code.

#include "circulation/PickerForm.h"

namespace kolvu {

// Shows the copies of the given data set (qryAusleih_Buch at the desk).
class TfrmSelectBuch : public PickerForm {
    Q_OBJECT

public:
    TfrmSelectBuch(TdmVudadov& dm, db::DataSet& copies, QWidget* parent = nullptr);
};

} // namespace kolvu
