#pragma once
// TQueryDialog: the query-by-form search. Called with a data grid (rows from
// its columns), a data set (rows from its fields) or a form (rows from its
// labels' data-aware controls), it shows a window with one row per searchable
// field and turns the filled rows into QueryString: a condition that the caller
// hands to the engine's filter (TdmVudadov::SetzeFilter), never to SQL.

#include "catalogue/QueryTypes.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace kolvu {

namespace db {
class DataSet;
class Field;
} // namespace db
namespace ui {
class DBGrid;
class Form;
} // namespace ui

class TQueryForm;
class TOpComboBox;

class TQueryDialog : public QObject {
    Q_OBJECT
public:
    // Where the window appears.
    enum TPosition { poDesigned, poScreenCenter };
    // The three kinds of source; each has its own cached window.
    enum class SourceKind { Form, Grid, DataSet };

    // Empties the cache of windows: this dialog builds its own.
    explicit TQueryDialog(QObject* owner = nullptr);
    ~TQueryDialog() override;

    QString DialogTitle = QStringLiteral("Query Dialog");
    TQueryType QueryType = qtFilter;
    int DialogWidth = 570;
    int DialogHeight = 450;
    int DialogTop = 200;
    int DialogLeft = 350;
    QFont DialogFont;
    // Output and calendar formats, in date-pattern tokens ("mm/dd/yyyy").
    QString DateFormat = QStringLiteral("mm/dd/yyyy");
    QString DateTimeFormat = QStringLiteral("mm/dd/yyyy hh:mm ampm");
    QString CalDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    QString CalDateTimeFormat = QStringLiteral("dddd MMMM dd, yyyy hh:mm ampm");
    // Discard the window after each run, so that the next starts empty.
    bool ClearDialog = false;
    TSQLOptions SQLOptions;
    TPosition Position = poScreenCenter;
    bool ShowFieldHints = false;
    // With orTag the rows of a data set or a form follow their fields' or
    // labels' tags (the labels' "Tag" property); an item whose tag lies beyond
    // the items gets no row.
    TFieldOrder FieldOrder = orCreate;
    bool AutoSize = false;
    bool HighlightPrompts = false;
    QColor HighlightColor = Qt::black;
    QColor Color; // invalid: the style's own
    TOpType OperatorType = opSymbol;
    // The condition of the last run that ended with OK.
    QString QueryString;
    // How the rows are joined; follows the window's "Suchtyp" once the user clicks it.
    TRelation Relationship = rlAnd;

    // True when the user closed the window with OK; QueryString then holds
    // the new condition (empty when no row asks for anything).
    bool Execute(ui::DBGrid* grid);
    bool Execute(db::DataSet* dataSet);
    bool Execute(ui::Form* form);

    // The window of the current (or last) run, and the cached one of a kind.
    TQueryForm* currentForm() const { return m_current; }
    static TQueryForm* cachedForm(SourceKind kind);
    // Destroys the cached windows.
    static void clearCache();

private:
    using RowBuilder = std::function<int(TQueryForm&)>;
    bool run(SourceKind kind, const RowBuilder& buildRows);
    void applySettings(TQueryForm& form) const;
    void fitWindow(TQueryForm& form, int rowsHeight) const;
    int fontPoints(const TQueryForm& form) const;
    // The caption column and the value column for the captions of the rows.
    void layOutColumns(TQueryForm& form, const QStringList& captions, bool measured) const;
    // A plain row: a caption, the full operator list and a date field or an edit.
    int addFieldRow(TQueryForm& form, const QString& caption, const db::Field& field, int top) const;
    QString nameOf(const db::Field& field) const;
    int rowsFromGrid(TQueryForm& form, ui::DBGrid& grid) const;
    int rowsFromDataSet(TQueryForm& form, const db::DataSet& dataSet) const;
    int rowsFromForm(TQueryForm& form, ui::Form& source) const;

    QPointer<TQueryForm> m_current;
};

} // namespace kolvu
