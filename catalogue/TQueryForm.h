#pragma once
// TQueryForm: the window of the query-by-form search. One row per searchable
// field (a caption, an operator box and a value field); OK turns the rows into
// a condition text, or says which row cannot be read and stays open.

#include "catalogue/QueryOperators.h"
#include "catalogue/QueryString.h"
#include "catalogue/QueryTypes.h"
#include "platform/ui/Form.h"

#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <functional>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStandardItemModel;

namespace kolvu {

class TOpComboBox;
class TQCheckBox;
class TQComboBox;
class TQDateEdit;
class TQEdit;
class TQRadioGroup;
struct TQFieldInfo;

// The header strip over the rows: "Feldname", "Operator", "Suchbegriff"; its
// sections cannot be clicked.
class TQueryHeader : public QHeaderView {
    Q_OBJECT
    Q_PROPERTY(QStringList Sections READ sections WRITE setSections)
public:
    explicit TQueryHeader(QWidget* parent = nullptr);
    QStringList sections() const;
    void setSections(const QStringList& captions);

private:
    QStandardItemModel* m_model = nullptr;
};

class TQueryForm : public ui::Form {
    Q_OBJECT
    // Texts the language file translates with the form's controls.
    Q_PROPERTY(QStringList HelpText READ helpText WRITE setHelpText)
    Q_PROPERTY(QString RangeText READ rangeText WRITE setRangeText)
public:
    explicit TQueryForm(QWidget* parent = nullptr);

    QFrame* TopPanel = nullptr;
    TQueryHeader* QueryHeader = nullptr;
    QFrame* MidPanel = nullptr;
    QScrollArea* FldScrollBox = nullptr;
    QWidget* FldArea = nullptr; // what the scroll box scrolls: the rows
    QFrame* BottomPanel = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBClearForm = nullptr;
    QGroupBox* rgTyp = nullptr;
    QRadioButton* rgTypUnd = nullptr;
    QRadioButton* rgTypOder = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Hilfe"
    QPushButton* BBCancel = nullptr;

    // 0 while shown, 1 after OK, 2 after "Abbrechen".
    int QueryResult = 0;
    // The language the rows were built in (their captions come from the source).
    int builtLanguage = 0;

    // What the rows were built with (a cached window keeps them).
    struct Settings {
        TQueryType queryType = qtFilter;
        TOpType opType = opSymbol;
        TSQLOptions sqlOptions;
        bool showFieldHints = false;
        bool highlightPrompts = false;
        QColor highlightColor = Qt::black;
        // Date-pattern tokens ("mm/dd/yyyy"), converted for display.
        QString dateFormat = QStringLiteral("mm/dd/yyyy");
        QString dateTimeFormat = QStringLiteral("mm/dd/yyyy hh:mm ampm");
        QString calDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
        QString calDateTimeFormat = QStringLiteral("dddd MMMM dd, yyyy hh:mm ampm");
    };
    Settings settings;

    // The layout of the rows, fixed when they are built.
    int operatorWidth = 72;
    int captionWidth = 70;
    int valueLeft = 152;
    int valueWidth = 0;

    // Making the rows, top to bottom (each control in tab order).
    QLabel* addCaption(const QString& text, int top);
    TOpComboBox* addOperatorBox(QLabel* caption, db::FieldType type, OperatorSet set, int top);
    TQEdit* addEdit(TOpComboBox* box, db::FieldType type, const QString& fieldName, const QString& hint,
                    int top);
    TQDateEdit* addDateEdit(TOpComboBox* box, db::FieldType type, const QString& fieldName,
                            const QString& editFormat, const QString& hint, int top);
    TQComboBox* addComboBox(TOpComboBox* box, db::FieldType type, const QString& fieldName,
                            const QStringList& items, const QString& hint, int top);
    TQCheckBox* addCheckBox(QLabel* caption, db::FieldType type, const QString& fieldName,
                            const QString& checked, const QString& unchecked, const QString& hint, int top);
    TQRadioGroup* addRadioGroup(QLabel* caption, db::FieldType type, const QString& fieldName,
                                const QStringList& items, const QStringList& values, const QString& hint,
                                int top);
    // The rows' area is made as tall as the rows.
    void finishRows(int rowsHeight);
    int rowsHeight() const { return m_rowsHeight; }

    // The row editing.
    // typed: the user is typing into the box, which keeps the focus (so that
    // ">=" and "nicht zwischen" can be typed); a pick moves it to the value.
    void OperatorChange(TOpComboBox* box, bool typed = false);
    void ValueEnter(QWidget* control);
    void ValueExit(QWidget* control);
    // Shows the message of a value that does not fit its type; false then.
    bool ValidateEntry(const QString& text, db::FieldType type, const QString& operatorText);
    void ClearForm();
    void FormResize();

    void BBOkClick();
    void BBCancelClick();
    void BitBtn1Click();

    // The operator box of a value control (its first or its second field).
    TOpComboBox* operatorBoxOf(QWidget* control) const;
    std::vector<TOpComboBox*> operatorBoxes() const;
    // The rows as the builder reads them, in row order.
    std::vector<QueryRow> queryRows() const;
    // The controls a row is made of: its caption, its operator box (none for
    // check boxes and radio groups) and, for those, the value control.
    struct Row {
        QPointer<QLabel> caption;
        QPointer<TOpComboBox> box;
        QPointer<QWidget> value;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // The date fields' entry formats shown again (the language may have changed).
    void refreshFormatHints();

    // Set by the dialog for a run: builds the condition from queryRows().
    std::function<QueryBuild()> onBuild;
    // The condition built when OK closed the window.
    QString builtText;

    QStringList helpText() const { return m_helpText; }
    void setHelpText(const QStringList& lines) { m_helpText = lines; }
    QString rangeText() const { return m_rangeText; }
    void setRangeText(const QString& text) { m_rangeText = text; }

signals:
    // The user chose "UND" or "ODER".
    void relationshipClicked(TRelation relationship);

protected:
    void formShow() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectValue(QWidget* control);
    void placeInRow(QWidget* control, TQFieldInfo& info, TOpComboBox* box, db::FieldType type,
                    const QString& fieldName, const QString& hint, int top);
    void placeValue(QWidget* control, int left, int top, int width);
    int fullWidth(QWidget* control) const;
    void halve(QWidget* first);
    TQEdit* addSecondEdit(TQEdit* first);
    TQDateEdit* addSecondDateEdit(TQDateEdit* first);
    void splitDate(TOpComboBox* box, TQDateEdit* date);
    void release(QWidget* control);
    void setCaptionColour(QLabel* caption, bool highlighted);
    void scheduleCheck(QWidget* control);
    void runPendingCheck();
    void stop(const QString& text);
    void showProblem(const QueryBuild& build);

    std::vector<Row> m_rows;
    int m_rowsHeight = 0;
    QStringList m_helpText;
    QString m_rangeText;
    QPointer<QWidget> m_pendingCheck;
    bool m_checking = false;
};

} // namespace kolvu
