#pragma once
// What the dataset rules decide about the current row of a data form: the
// data module announces a change, the form asks for its view and shows it.

#include <QString>

namespace kolvu {

// Which navigator buttons a data form enables.
struct NavigatorButtons {
    bool insert = false;
    bool remove = false; // "Delete"
    bool edit = false;
    bool post = false;
    bool cancel = false;
    bool operator==(const NavigatorButtons& other) const = default;
};

// The navigator and the editable state of a form's row (authors, publishers).
struct RowRights {
    NavigatorButtons navigator;
    bool editable = false;
};

// The current copy, as the books form shows it.
struct CopyView : RowRights {
    bool isSchoolBook = false;
    // The copy has an id: the due date and the stamps below are filled.
    bool stored = false;
    QString dueDate; // empty without a loan date or a media type
    QString createUser;
    QString updateUser;
};

// The current reader, as the readers form shows it.
struct ReaderView : RowRights {
    bool ownLimitVisible = false;
    bool passwordReadOnly = true;
    // The reader is not edited: the password typed for the previous one goes.
    bool clearPassword = false;
    QString createUser;
    QString updateUser;
    QString status; // record number "/" record count
};

} // namespace kolvu
