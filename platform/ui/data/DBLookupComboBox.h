#pragma once
// DBLookupComboBox: picks a row of another data set and writes its key into a field.

#include "platform/ui/data/DataControl.h"

#include "platform/db/DataSource.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class QStandardItemModel;

namespace kolvu::ui {

// The list comes from the list data source's rows (as its data set shows them:
// filter and order applied): one entry per row, with the list fields as columns
// of the drop-down ("Name;Vorname") and the field listFieldIndex() in the
// closed box. Choosing an entry writes the row's key field into the bound
// field at once; the optional empty entry (setEmptyText, "neuer Autor") writes
// NULL (on a data set without rows it begins none). It moves the list data set to the
// row of the current key while that data set is browsing, so controls on the
// list data set show the chosen row.
class DBLookupComboBox : public QComboBox, public DataControl<> {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);

    // listFields: one or more field names separated by ";".
    void setListSource(db::DataSource* listSource, const QString& keyField, const QString& listFields);
    db::DataSource* listSource() const { return m_listSource; }
    const QString& keyField() const { return m_keyField; }
    const QStringList& listFields() const { return m_listFields; }
    void setListFieldIndex(int index);
    int listFieldIndex() const { return m_listFieldIndex; }
    // An entry above the rows that stands for "no key"; empty text: no such entry.
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return m_emptyText; }

    // The key shown (a null QVariant for none or the empty entry).
    QVariant keyValue() const;
    // Chooses the entry of this key as the user would (writes the field).
    bool setKeyValue(const QVariant& key);
    // The list is read again at the next display (after the list data changed by code).
    void refreshList();

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly || !m_link.canModify(); }

    void showPopup() override;
    void hidePopup() override;

signals:
    // The drop-down that was open closed (CloseUp); currentText() is the entry shown.
    // Hiding the box closes an open drop-down too.
    void closeUp();
    // The user closed the drop-down by choosing its empty entry (a click or Return
    // on it); the field holds NULL by then.
    void emptyEntryChosen();
    // The user's (or setKeyValue's) choice has been written into the field.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void display(bool moveList);
    void ensureList();
    void listChanged();
    int indexOfKey(const QVariant& key) const;
    void picked(int index);
    bool choose(int index);
    void locateList(const QVariant& key);

    QPointer<db::DataSource> m_listSource;
    QString m_keyField;
    QStringList m_listFields;
    int m_listFieldIndex = 0;
    QString m_emptyText;
    QStandardItemModel* m_model = nullptr;
    QVariant m_chosenKey; // the key being written while the field change comes back
    bool m_listDirty = true;
    bool m_locating = false;
    bool m_readOnly = false;
    bool m_popupOpen = false;
    bool m_justClosed = false; // the drop-down closed; a choice from it follows in the same event
};

} // namespace kolvu::ui
