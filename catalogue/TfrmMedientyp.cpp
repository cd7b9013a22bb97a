/*
 * Edits the media types in TdmVudadov.tblMedientyp through dsMedientyp. The window has a
 * navigator, an OK button and a multi-select grid whose colour column is painted in the stored
 * colour. The grid's context menu deletes the marked rows or picks a chart colour for the current
 * row. formShow sets m_editable from the user's rights, and both menu handlers check it again.
 * ColorDialog1.Execute is a function object that wraps QColorDialog, so the colour handler goes
 * only through ColorDialog1.Color and Execute.
 */
#include "catalogue/TfrmMedientyp.h"

#include "catalogue/ColourText.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataActions.h"
#include "platform/ui/data/DataSetModel.h"

#include <QAction>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

namespace {

// The one field name used by the grid columns, the colour picker and the cell painting.
const char* const kColourField = "colour";

} // namespace

TfrmMedientyp::TfrmMedientyp(TdmVudadov& dm, QWidget* parent) : ui::Form(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmMedientyp"));
    setWindowTitle(QStringLiteral("Medientypen"));
    resize(560, 320);

    DBNavigator1 = new ui::DBNavigator(&m_dm.dsMedientyp, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    Button1 = ui::makeButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    setDefaultButton(Button1);
    connect(Button1, &QPushButton::clicked, this, &TfrmMedientyp::Button1Click);

    DBGrid1 = new ui::DBGrid(&m_dm.dsMedientyp, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Multi-select lets the delete action work on every marked row at once.
    DBGrid1->setMultiSelect(true);
    DBGrid1->setColumns(designColumns());
    DBGrid1->onDrawColumnCell = [this](QStyleOptionViewItem& option, const QModelIndex& index) {
        DBGrid1DrawColumnCell(option, index);
    };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    DeleteRows = PopupMenu1->addAction(QStringLiteral("&Löschen der markierten Zeilen"));
    DeleteRows->setObjectName(QStringLiteral("DeleteRows"));
    DiagrammfarbefrStatistikauswhlen1 =
        PopupMenu1->addAction(QStringLiteral("Diagrammfarbe für Statistik auswählen"));
    DiagrammfarbefrStatistikauswhlen1->setObjectName(QStringLiteral("DiagrammfarbefrStatistikauswhlen1"));
    connect(DeleteRows, &QAction::triggered, this, &TfrmMedientyp::DeleteRowsClick);
    connect(DiagrammfarbefrStatistikauswhlen1, &QAction::triggered, this,
            &TfrmMedientyp::DiagrammfarbefrStatistikauswhlen1Click);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    // On cancel QColorDialog gives an invalid colour, so Execute returns false and leaves
    // dialog.Color unchanged. Otherwise it stores the choice and returns true.
    ColorDialog1.Execute = [this](TColorDialog& dialog) {
        const QColor chosen = QColorDialog::getColor(dialog.Color, this);
        if (!chosen.isValid()) {
            return false;
        }
        dialog.Color = chosen;
        return true;
    };

    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch();
    top->addWidget(Button1);
    auto* window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addWidget(DBGrid1, 1);
}

QList<ui::GridColumn> TfrmMedientyp::designColumns() {
    // Empty titles: the grid shows the fields' display labels.
    return {
        {QStringLiteral("ID"), {}, 29},           {QStringLiteral("TypS"), {}},
        {QStringLiteral("Bezeichnung"), {}, 124}, {QStringLiteral("ausleihfrist"), {}},
        {QStringLiteral("Zaehlen"), {}},          {QString::fromLatin1(kColourField), {}},
    };
}

// The text of the warning that must be answered Yes before any row is deleted.
QString TfrmMedientyp::deleteQuestion() {
    return QStringLiteral(
        "Dieser Vorgang kann nicht Rückgängig gemacht werden. Sie sollten zur Sicherheit\r\n"
        "vorher eine Datensicherung erstellt haben!'\r\n\r\n"
        "Sind Sie sicher, dass Sie alle markierten Zeilen unwiderruflich aus der Tabelle "
        "löschen wollen?");
}

void TfrmMedientyp::formShow() {
    applyRights();
    ui::runDataAction([this] {
        if (!m_dm.tblMedientyp.active()) {
            m_dm.tblMedientyp.open();
        }
    });
    // If GetSprache fails inside guarded, the form stays German.
    int language = LanguageGerman;
    db::guarded([&] { language = m_dm.GetSprache(); });
    applyLanguage(this, language);
}

void TfrmMedientyp::applyRights() {
    using ui::NavButton;
    // Either right is enough. It sets the grid's read-only state, the five editing navigator
    // buttons and both menu actions together.
    m_editable = m_dm.VorgabenRecht || m_dm.UserAdminRecht;
    DBGrid1->setReadOnly(!m_editable);
    for (NavButton button :
         {NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post, NavButton::Cancel}) {
        DBNavigator1->setButtonEnabled(button, m_editable);
    }
    DeleteRows->setEnabled(m_editable);
    DiagrammfarbefrStatistikauswhlen1->setEnabled(m_editable);
}

void TfrmMedientyp::Button1Click() {
    done(ui::ModalResult::Ok);
}

void TfrmMedientyp::DeleteRowsClick() {
    if (!m_editable) {
        return;
    }
    // The bookmarks are taken before deleting, because each removal moves the table's cursor.
    const QList<db::Bookmark> marked = DBGrid1->selectedRows();
    int deleted = 0;
    bool processed = false;
    // With no marked rows, or when the answer is No, processed stays false and the other message
    // is shown instead of a count.
    if (!marked.isEmpty() && ask(deleteQuestion(), Yes | No, MsgType::Warning) == Yes) {
        processed = true;
        db::Table& types = m_dm.tblMedientyp;
        for (const db::Bookmark& mark : marked) {
            // A type still used by copies is refused by the data module and skipped.
            const bool done = db::guarded(
                [&] {
                    if (!types.gotoBookmark(mark)) {
                        db::abort(); // gone meanwhile: nothing to delete
                    }
                    types.remove();
                },
                [](const db::Error&) {});
            if (done) {
                ++deleted;
            }
        }
        // The selection is cleared because its bookmarks may point at removed rows.
        DBGrid1->clearSelectedRows();
    }
    if (processed) {
        showInfo(S(60905, QString::number(deleted)));
    } else {
        showInfo(S(60906));
    }
    // Both outcomes close the form after their message.
    close();
}

void TfrmMedientyp::DiagrammfarbefrStatistikauswhlen1Click() {
    db::Table& types = m_dm.tblMedientyp;
    // Nothing happens without rights, an open table and a current row.
    if (!m_editable || !types.active() || types.isEmpty()) {
        return;
    }
    // The picker starts at the row's stored colour, or white if chartColourOrWhite cannot give a
    // colour from the stored text.
    ColorDialog1.Color = chartColourOrWhite(types.fieldByName(QString::fromLatin1(kColourField)).asString());
    // A missing Execute and a cancelled dialog are treated the same way: the row is not edited.
    if (!ColorDialog1.Execute || !ColorDialog1.Execute(ColorDialog1)) {
        return;
    }
    // edit, set and post run as one data action, so a failure is reported through runDataAction.
    ui::runDataAction([&] {
        types.edit();
        types.fieldByName(QString::fromLatin1(kColourField)).setAsString(ColorToString(ColorDialog1.Color));
        types.post();
    });
}

void TfrmMedientyp::DBGrid1DrawColumnCell(QStyleOptionViewItem& option, const QModelIndex& index) {
    // Every cell is drawn white with black text. Only cells of the colour field, matched by name
    // without regard to case, take the stored colour as background.
    QColor background = Qt::white;
    if (db::Field* field = DBGrid1->fieldOfColumn(index.column());
        field && field->name().compare(QString::fromLatin1(kColourField), Qt::CaseInsensitive) == 0) {
        background = chartColourOrWhite(index.data(Qt::DisplayRole).toString());
    }
    option.backgroundBrush = background;
    option.palette.setColor(QPalette::Text, Qt::black);
}

} // namespace kolvu
