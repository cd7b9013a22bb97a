#pragma once
// The controls of a search-dialog row: the operator box and the value fields.
// Each value field knows the field it searches; the dialog window watches the
// focus of them all (automatic operator, validation, highlighted captions).

#include "platform/db/Values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace kolvu {

// What every value field carries into the condition text.
struct TQFieldInfo {
    QString FieldName;
    db::FieldType FieldType = db::FieldType::Unknown;
};

class TQEdit : public QLineEdit, public TQFieldInfo {
    Q_OBJECT
public:
    explicit TQEdit(QWidget* parent = nullptr);
};

class TQComboBox : public QComboBox, public TQFieldInfo {
    Q_OBJECT
public:
    explicit TQComboBox(QWidget* parent = nullptr);
};

// Grey (partially checked) asks for nothing; ticked and unticked stand for
// ValueChecked and ValueUnchecked.
class TQCheckBox : public QCheckBox, public TQFieldInfo {
    Q_OBJECT
public:
    explicit TQCheckBox(QWidget* parent = nullptr);
    QString ValueChecked;
    QString ValueUnchecked;
};

// A group of radio buttons of which none or one is chosen; Values holds the
// field value of each item.
class TQRadioGroup : public QGroupBox, public TQFieldInfo {
    Q_OBJECT
public:
    explicit TQRadioGroup(QWidget* parent = nullptr);
    QStringList Values;
    void setItems(const QStringList& captions);
    QStringList items() const;
    int itemIndex() const; // -1: none chosen
    void setItemIndex(int index);
    QList<QAbstractButton*> buttons() const;

private:
    QButtonGroup* m_group = nullptr;
};

// The operator box: its items are the shown operators, OperatorCodes their
// codes. typed() and picked() follow what the user does, never a text the
// program sets.
class TOpComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TOpComboBox(QWidget* parent = nullptr);
    QStringList OperatorCodes;
    QPointer<QWidget> ValueControl;
    QPointer<QWidget> SecondControl;
    QPointer<QLabel> PromptLabel;
    // Sets the text as the program does: no userChanged().
    void setOperatorText(const QString& text);
    QStringList shownOperators() const;
signals:
    void typed();
    void picked();
};

// The field info of a value control, or nullptr when it is none.
TQFieldInfo* fieldInfo(QWidget* control);

} // namespace kolvu
