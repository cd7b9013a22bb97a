/*
 * Builds the shared picker window: a word-wrapped bold instruction, a read-only grid bound through
 * its own data source to the caller's data set, and the OK and cancel buttons. Moving in the grid
 * moves the caller's current row. OK, a double click and the default button all go through
 * OKClick, which sets Ausgewaehlt and closes with Ok. Cancel clears Ausgewaehlt and closes with
 * Cancel. On each activation the grid takes focus and the data module's language is applied again.
 */
#include "circulation/PickerForm.h"

#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kolvu {

PickerForm::PickerForm(TdmVudadov& dm, db::DataSet& dataSet, const QString& caption,
                       const QString& instruction, const QStringList& columns, const QStringList& untitled,
                       const QStringList& wideColumns, QWidget* parent)
    : ui::Form(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_dm(dm) {
    setWindowTitle(caption);
    m_source = new db::DataSource(&dataSet, this);
    m_source->setObjectName(QStringLiteral("DataSource1"));
    // Auto-edit is off and the grid is read-only, so the picker only moves through the caller's
    // rows and never edits them.
    m_source->setAutoEdit(false);

    Label1 = ui::makeLabel(this, QStringLiteral("Label1"), instruction, true);
    Label1->setWordWrap(true);

    DBGrid1 = new ui::DBGrid(m_source, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    QList<ui::GridColumn> gridColumns;
    const QFontMetrics metrics = DBGrid1->horizontalHeader()->fontMetrics();
    for (const QString& field : columns) {
        ui::GridColumn column;
        column.fieldName = field;
        if (!untitled.contains(field)) {
            // Untitled columns keep an empty title, and their width is then measured from the
            // field name.
            column.title = field + QLatin1Char('1');
        }
        // Names and titles get room, the short codes no more than their title needs.
        const int wide = wideColumns.contains(field) ? 160 : 0;
        // The width is the largest of 160 (wide columns only), the header text plus 24 px, and 60.
        // Example: a title measuring 40 px gives 64 unless the column is wide, in which case it
        // gets 160.
        column.width = std::max(
            {wide, metrics.horizontalAdvance(column.title.isEmpty() ? field : column.title) + 24, 60});
        gridColumns << column;
    }
    DBGrid1->setColumns(gridColumns);
    // A double click takes the same path as the OK button, so Ausgewaehlt is set the same way.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { OKClick(); });

    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    Button2 = ui::makeButton(this, QStringLiteral("Button2"), QStringLiteral("abbrechen"));
    // Button1 becomes the form's default button and Button2 its cancel button.
    setDefaultButton(Button1);
    setCancelButton(Button2);
    connect(Button1, &QPushButton::clicked, this, &PickerForm::OKClick);
    connect(Button2, &QPushButton::clicked, this, &PickerForm::AbbrechenClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(900, 340);
}

PickerForm::~PickerForm() = default;

void PickerForm::OKClick() {
    Ausgewaehlt = true;
    // Ausgewaehlt is set before done(), so the caller sees the answer once the modal run returns.
    done(ui::ModalResult::Ok);
}

void PickerForm::AbbrechenClick() {
    Ausgewaehlt = false;
    done(ui::ModalResult::Cancel);
}

void PickerForm::formActivate() {
    // Enter in the grid chooses the row, so that the scanner hand need not reach for the mouse.
    DBGrid1->setFocus();
    // The language is applied on every activation, using the data module's current language at
    // that moment.
    applyLanguage(this, m_dm.GetSprache());
}

} // namespace kolvu
