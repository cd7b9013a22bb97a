// The data-aware controls: showing the current record, writing edits back,
// and refusing them where the field cannot be changed.

#include "platform/core/Formats.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBComboBox.h"
#include "platform/ui/data/DBDateEdit.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBImage.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DBRadioGroup.h"
#include "platform/ui/data/DBText.h"
#include "tests/platform/ui/data/DbUiFixture.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QRadioButton>
#include <QTest>

namespace kolvu::ui::testing {
namespace {

using db::DataSetState;

// Every test starts on Alpha, record 1 of the fixture's four rows.
class ControlsTest : public DbUiTest {};

TEST_F(ControlsTest, EditShowsTheCurrentRecordAndFollowsIt) {
    DBEdit edit(source.get(), QStringLiteral("Titel"));
    DBText text(source.get(), QStringLiteral("Titel"));
    EXPECT_EQ(edit.text(), QStringLiteral("Alpha"));
    EXPECT_EQ(text.text(), QStringLiteral("Alpha"));
    table->next();
    EXPECT_EQ(edit.text(), QStringLiteral("Beta"));
    EXPECT_EQ(text.text(), QStringLiteral("Beta"));
    table->close();
    // With the table closed, the edit shows nothing and also refuses input.
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(edit.isReadOnly());
    table->open();
    EXPECT_EQ(edit.text(), QStringLiteral("Alpha"));
    EXPECT_FALSE(edit.isReadOnly());
    // The length limit is 30, the size of the VARCHAR(30) declared for Titel.
    EXPECT_EQ(edit.maxLength(), 30);
}

TEST_F(ControlsTest, TypingEntersEditStateAndThePostStoresIt) {
    DBEdit edit(source.get(), QStringLiteral("Titel"));
    DBNavigator navigator(source.get());
    // Typing appends at the end of "Alpha", and the first keystroke switches the table into Edit.
    QTest::keyClicks(&edit, QStringLiteral("X"));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(edit.text(), QStringLiteral("AlphaX"));
    // The post asks the controls for their pending text; no focus change is needed.
    ASSERT_TRUE(navigator.btnClick(NavButton::Post));
    // A post that succeeds returns the table to Browse and leaves the typed text on screen.
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("AlphaX"));
    EXPECT_EQ(edit.text(), QStringLiteral("AlphaX"));
}

TEST_F(ControlsTest, LeavingTheEditWritesTheFieldAndMovingOnPostsIt) {
    DBEdit edit(source.get(), QStringLiteral("Titel"));
    QTest::keyClicks(&edit, QStringLiteral("Y"));
    // A FocusOut event writes the text into the field but does not post it, so the stored row is
    // still "Alpha".
    leave(edit);
    EXPECT_EQ(field("Titel").asString(), QStringLiteral("AlphaY"));
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("Alpha"));
    QTest::keyClicks(&edit, QStringLiteral("Z"));
    table->next(); // moving off an edited row posts it, with what was typed last
    // The "Z" typed after leaving was never written by a focus change, yet the post triggered by
    // moving takes it along.
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("AlphaYZ"));
    EXPECT_EQ(edit.text(), QStringLiteral("Beta"));
}

TEST_F(ControlsTest, EscapeDropsWhatWasTyped) {
    DBEdit edit(source.get(), QStringLiteral("Titel"));
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    // Escape restores the field's value to the edit, so the later post stores the original title.
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), QStringLiteral("Alpha"));
    table->post();
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("Alpha"));
}

TEST_F(ControlsTest, EditRefusesTypingWhereTheFieldCannotChange) {
    struct Case {
        const char* what;
        std::function<void(DbUiTest&, DBEdit&)> arrange;
    };
    const std::vector<Case> cases{
        {"autoEdit off", [](DbUiTest& t, DBEdit&) { t.source->setAutoEdit(false); }},
        {"read-only table",
         [](DbUiTest& t, DBEdit&) {
             t.table->close();
             t.table->setReadOnly(true);
             t.table->open();
         }},
        {"read-only field",
         [](DbUiTest& t, DBEdit&) {
             t.table->fieldByName(QStringLiteral("Titel")).setReadOnly(true);
             t.table->refresh();
         }},
        {"read-only by code", [](DbUiTest&, DBEdit& e) { e.setReadOnly(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh database, because earlier cases leave the table read-only,
        // the source without autoEdit, or the field locked.
        recreate();
        DBEdit edit(source.get(), QStringLiteral("Titel"));
        c.arrange(*this, edit);
        QTest::keyClicks(&edit, QStringLiteral("X"));
        // In every case the keystroke is dropped: the text stays "Alpha" and the table stays in
        // Browse.
        EXPECT_EQ(edit.text(), QStringLiteral("Alpha"));
        EXPECT_EQ(table->state(), DataSetState::Browse);
    }
}

TEST_F(ControlsTest, AFieldThatRefusesTheTextFailsThePostAndKeepsTheText) {
    // The validator throws db::Error for any title that contains "!", and that error is what makes
    // the post fail.
    field("Titel").events().onValidate = [](db::Field& f) {
        if (f.asString().contains(QLatin1Char('!'))) {
            throw db::Error(QStringLiteral("Kein Ausrufezeichen im Titel."));
        }
    };
    DBEdit edit(source.get(), QStringLiteral("Titel"));
    DBNavigator navigator(source.get());
    QTest::keyClicks(&edit, QStringLiteral("!"));
    // The error dialog is expected before the post that raises it; the text given here is only the
    // start of the thrown message.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Kein Ausrufezeichen"));
    // A failed post returns false and keeps the table in Edit, so the user can still correct the
    // text.
    EXPECT_FALSE(navigator.btnClick(NavButton::Post));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    // Nothing that was typed is lost: the edit still shows "Alpha!" while the stored row keeps
    // "Alpha".
    EXPECT_EQ(edit.text(), QStringLiteral("Alpha!"));
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("Alpha"));
}

TEST_F(ControlsTest, CheckBoxReadsAndWritesItsValues) {
    struct Case {
        const char* field;
        QString checked, unchecked;
        int recNo;
        bool shownChecked;
        QString afterClick;
    };
    const std::vector<Case> cases{
        {"IstSchulbuch", QStringLiteral("T"), QStringLiteral("F"), 1, true, QStringLiteral("F")},
        {"IstSchulbuch", QStringLiteral("T"), QStringLiteral("F"), 2, false, QStringLiteral("T")},
        {"IstSchulbuch", QStringLiteral("T"), QStringLiteral("F"), 3, false, QStringLiteral("T")}, // NULL
        {"IstSchulbuch", QStringLiteral("T"), QStringLiteral("F"), 4, true, QStringLiteral("F")},  // "t"
        {"Antolin", QStringLiteral("J"), QStringLiteral("N"), 1, true, QStringLiteral("N")},
        {"Antolin", QStringLiteral("J"), QStringLiteral("N"), 2, false, QStringLiteral("J")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " row " + std::to_string(c.recNo));
        // The record is chosen before binding, so the box reads its state when it is bound.
        table->setRecNo(c.recNo);
        DBCheckBox box(QStringLiteral("gelistet"));
        // Each field names its own pair of checked and unchecked values, for example "J"/"N" for
        // Antolin.
        box.setValues(c.checked, c.unchecked);
        box.bind(source.get(), QLatin1String(c.field));
        // Row 3's NULL shows as unchecked, and row 4's lowercase "t" shows as checked, so "t"
        // still matches "T".
        EXPECT_EQ(box.isChecked(), c.shownChecked);
        box.click();
        EXPECT_EQ(box.isChecked(), !c.shownChecked);
        EXPECT_EQ(table->state(), DataSetState::Edit);
        table->post();
        // The click writes the value of the opposite state: unchecked to checked stores "T" (or
        // "J"), checked to unchecked stores "F" (or "N").
        EXPECT_EQ(stored(c.recNo, c.field).toString(), c.afterClick);
    }
}

TEST_F(ControlsTest, ReadOnlyCheckBoxIgnoresClicks) {
    DBCheckBox box;
    box.bind(source.get(), QStringLiteral("IstSchulbuch"));
    box.setReadOnly(true);
    box.click();
    // Alpha stores "T", so the box stays checked after the click, and no edit is started.
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(table->state(), DataSetState::Browse);
}

// A lookup combo on buch.Medientyp listing the media types.
class LookupComboTest : public DbUiTest {
protected:
    // Adds the medientyp table with its own data source, which serves as the list the combo shows.
    void SetUp() override {
        DbUiTest::SetUp();
        typeTable = std::make_unique<db::Table>(&db, QStringLiteral("medientyp"));
        typeTable->open();
        typeSource = std::make_unique<db::DataSource>(typeTable.get());
    }
    void TearDown() override {
        // Tears down in reverse order of building: the combo first, then its list source and
        // table, then the base fixture's data.
        box.reset();
        typeSource.reset();
        typeTable.reset();
        DbUiTest::TearDown();
    }
    DBLookupComboBox& makeCombo(const QString& listFields, const QString& emptyText = {}) {
        box = std::make_unique<DBLookupComboBox>();
        // The list is keyed by medientyp.Id, and listFields names the shown columns, separated by
        // ";".
        box->setListSource(typeSource.get(), QStringLiteral("Id"), listFields);
        box->setEmptyText(emptyText);
        // Binding comes last, after the list and the empty text are set.
        box->bind(source.get(), QStringLiteral("Medientyp"));
        return *box;
    }
    std::unique_ptr<db::Table> typeTable;
    std::unique_ptr<db::DataSource> typeSource;
    std::unique_ptr<DBLookupComboBox> box;
};

TEST_F(LookupComboTest, ShowsTheListAndWritesTheKey) {
    db::Table& types = *typeTable;
    DBLookupComboBox& combo = makeCombo(QStringLiteral("TypS;Bezeichnung"), QStringLiteral("neuer Typ"));

    // There are three medientyp rows plus the entry for an empty key, which shows the empty text:
    // 3 + 1 = 4.
    ASSERT_EQ(combo.count(), 4);
    // Alpha's Medientyp 2 matches the medientyp row with Id 2, whose TypS is "CD".
    EXPECT_EQ(combo.currentText(), QStringLiteral("CD"));
    EXPECT_EQ(combo.keyValue().toLongLong(), 2);
    // The list data set stands on the chosen row.
    EXPECT_EQ(types.fieldByName(QStringLiteral("TypS")).asString(), QStringLiteral("CD"));

    int changes = 0;
    QObject::connect(&combo, &DBLookupComboBox::changed, [&] { ++changes; });
    QTest::keyClick(&combo, Qt::Key_Down); // the next entry: DVD
    // Picking an entry emits changed once and writes key 3 to the field at once, with no post.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field("Medientyp").asInteger(), 3);
    EXPECT_EQ(types.fieldByName(QStringLiteral("TypS")).asString(), QStringLiteral("DVD"));
    table->post();
    EXPECT_EQ(stored(1, "Medientyp").toInt(), 3);

    // An invalid QVariant selects the empty entry, which writes NULL to the field and shows the
    // empty text.
    EXPECT_TRUE(combo.setKeyValue(QVariant())); // the empty entry
    EXPECT_TRUE(field("Medientyp").isNull());
    EXPECT_EQ(combo.currentText(), QStringLiteral("neuer Typ"));

    // Cancel drops the NULL, so Alpha keeps the 3 posted above. Beta's 1 then shows "BU".
    table->cancel();
    table->next();
    EXPECT_EQ(combo.currentText(), QStringLiteral("BU"));
    table->next(); // no type
    EXPECT_EQ(combo.currentText(), QStringLiteral("neuer Typ"));
}

TEST_F(LookupComboTest, FollowsChangesOfItsList) {
    db::Table& types = *typeTable;
    DBLookupComboBox& combo = makeCombo(QStringLiteral("TypS"));
    combo.show();
    types.locate(QStringLiteral("Id"), 2);
    types.edit();
    types.fieldByName(QStringLiteral("TypS")).setAsString(QStringLiteral("AUDIO"));
    types.post();
    // After the list table posts the rename of row 2, the combo shows the new text for the same
    // key.
    EXPECT_EQ(combo.currentText(), QStringLiteral("AUDIO"));
}

TEST_F(ControlsTest, RadioGroupChecksTheButtonOfTheValue) {
    DBRadioGroup group(QStringLiteral("Geschl."));
    group.setItems({QStringLiteral("M"), QStringLiteral("W")});
    group.bind(source.get(), QStringLiteral("Geschlecht"));
    // Alpha's "W" is the second item, so the index is 1.
    EXPECT_EQ(group.itemIndex(), 1);
    int clicked = -1;
    QObject::connect(&group, &DBRadioGroup::itemClicked, [&](int index) { clicked = index; });
    // Clicking the first button emits its index and writes that item's text, "M", to the field.
    group.findChildren<QRadioButton*>().at(0)->click();
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(field("Geschlecht").asString(), QStringLiteral("M"));
    table->post();
    EXPECT_EQ(stored(1, "Geschlecht").toString(), QStringLiteral("M"));
    table->setRecNo(3); // NULL: no button
    // A NULL value, as in Gamma, leaves no button checked, which gives index -1.
    EXPECT_EQ(group.itemIndex(), -1);

    group.setItems({QStringLiteral("männlich"), QStringLiteral("weiblich")});
    // Once values are given, the item texts serve only as captions, and the values are what is
    // read and written.
    group.setValues({QStringLiteral("M"), QStringLiteral("W")});
    table->setRecNo(4);
    // Delta's "W" is the second value, so the second caption, "weiblich", is checked.
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(group.value(), QStringLiteral("W"));
}

TEST_F(ControlsTest, MemoShowsLinesAndWritesOnPost) {
    DBMemo memo(source.get(), QStringLiteral("Bemerkungen"));
    // Alpha stores "Zeile 1" CR LF "Zeile 2", and the memo shows the break as a single "\n".
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    QTest::keyClicks(&memo, QStringLiteral("Neu "));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    table->post();
    // After an edit, the CR LF comes back as "\n", as the cases in the next test spell out.
    EXPECT_EQ(stored(1, "Bemerkungen").toString(), QStringLiteral("Neu Zeile 1\nZeile 2"));
    table->next();
    // Beta's NULL note shows as an empty memo.
    EXPECT_EQ(memo.toPlainText(), QString());
}

TEST_F(ControlsTest, MemoShowsEveryKindOfLineBreakAsOneAndKeepsTheFieldsOwn) {
    struct Case {
        const char* stored;
        const char* typedInFront;
        const char* shown;
        const char* written; // after typing in front of the text: "\n\r" kept, other breaks "\n"
    };
    const Case cases[] = {
        {"A,\n\rB\n\r\n\rC", "x", "A,\nB\n\nC", "xA,\n\rB\n\r\n\rC"},
        {"A,\r\nB\r\n\r\nC", "x", "A,\nB\n\nC", "xA,\nB\n\nC"},
        {"A,\nB", "x", "A,\nB", "xA,\nB"},
        {"A,\rB", "x", "A,\nB", "xA,\nB"},
    };
    for (const Case& c : cases) {
        table->edit();
        // The raw form is written through the field, so each case starts from the exact bytes it
        // names.
        field("Bemerkungen").setAsString(QString::fromLatin1(c.stored));
        table->post();
        {
            // Changed and changed back, the text goes back byte for byte.
            DBMemo memo(source.get(), QStringLiteral("Bemerkungen"));
            EXPECT_EQ(memo.toPlainText(), QString::fromLatin1(c.shown)) << c.stored;
            QTest::keyClicks(&memo, QString::fromLatin1(c.typedInFront));
            QTest::keyClick(&memo, Qt::Key_Backspace);
            // Typing a character and deleting it still counts as an edit, so the post below really
            // writes the text.
            ASSERT_EQ(table->state(), DataSetState::Edit);
            table->post();
            // When the text ends up as it was shown, the field gets back its exact original bytes,
            // including "\r\n".
            EXPECT_EQ(stored(1, "Bemerkungen").toString(), QString::fromLatin1(c.stored));
        }
        DBMemo memo(source.get(), QStringLiteral("Bemerkungen"));
        QTest::keyClicks(&memo, QString::fromLatin1(c.typedInFront));
        table->post();
        // A real change writes the memo's text: "\n\r" pairs are kept, while "\r\n" and a lone
        // "\r" become "\n".
        EXPECT_EQ(stored(1, "Bemerkungen").toString(), QString::fromLatin1(c.written)) << c.stored;
    }
}

TEST_F(ControlsTest, ComboBoxWritesAPickedItemAtOnceAndTypedTextOnLeaving) {
    DBComboBox combo(source.get(), QStringLiteral("Titel"));
    combo.addItems({QStringLiteral("Alpha"), QStringLiteral("Omega")});
    EXPECT_EQ(combo.currentText(), QStringLiteral("Alpha"));
    // Picking "Omega" from the list writes it to the field at once, without leaving the combo.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(field("Titel").asString(), QStringLiteral("Omega"));
    table->post();
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("Omega"));

    table->next();
    EXPECT_EQ(combo.currentText(), QStringLiteral("Beta"));
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("s"));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    table->post();
    // As with the edit, the post asks the combo for its pending typed text, so "Beta" + "s" is
    // stored without a focus change.
    EXPECT_EQ(stored(2, "Titel").toString(), QStringLiteral("Betas"));
}

TEST_F(ControlsTest, DateEditShowsTheShortDateFormat) {
    DBDateEdit edit(source.get(), QStringLiteral("Datum"));
    // The German short date format is dd.MM.yyyy, which shows 2024-03-01 as "01.03.2024".
    EXPECT_EQ(edit.text(), QStringLiteral("01.03.2024"));
    table->next();
    EXPECT_EQ(edit.text(), QString());
    Formats::set(Formats::english());
    table->prior();
    // Moving back redraws with the English format, which shows the same date as MM/dd/yyyy.
    EXPECT_EQ(edit.text(), QStringLiteral("03/01/2024"));
    // Restores German formats so that later tests see the form they expect.
    Formats::set(Formats::german());
}

TEST_F(ControlsTest, DateEditWritesTypedDatesAndEmptiesTheField) {
    DBDateEdit edit(source.get(), QStringLiteral("Datum"));
    // Ctrl+A selects the whole text, so the typed date replaces it instead of being appended.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("15.03.2024"));
    // commit returns true once the parsed date has been written to the field.
    ASSERT_TRUE(edit.commit());
    EXPECT_EQ(field("Datum").asDate(), QDate(2024, 3, 15));

    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // An empty text commits as NULL rather than being refused as an invalid date.
    ASSERT_TRUE(edit.commit());
    EXPECT_TRUE(field("Datum").isNull());
    table->post();
    EXPECT_TRUE(stored(1, "Datum").isNull());
}

TEST_F(ControlsTest, DateEditRefusesTextThatIsNoDate) {
    DBDateEdit edit(source.get(), QStringLiteral("Datum"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("31.02.2024"));
    dialogs().expectExactMessage(MsgType::Error, QStringLiteral("'31.02.2024' ist kein gültiges Datum."));
    // February has no 31st, so commit fails and the field keeps 2024-03-01. The bad text stays in
    // the edit to be corrected.
    EXPECT_FALSE(edit.commit());
    EXPECT_EQ(field("Datum").asDate(), QDate(2024, 3, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("31.02.2024"));
}

TEST_F(ControlsTest, DatePickedInTheCalendarIsWrittenAtOnce) {
    DBDateEdit edit(source.get(), QStringLiteral("Datum"));
    edit.showCalendar();
    ASSERT_TRUE(edit.calendarVisible());
    // The calendar opens on the field's current date.
    EXPECT_EQ(edit.calendar()->selectedDate(), QDate(2024, 3, 1));
    // Emits the calendar's clicked signal directly, as a click on a day would.
    emit edit.calendar()->clicked(QDate(2024, 4, 2));
    // A picked date closes the calendar and is written to the field at once, which also starts the
    // edit.
    EXPECT_FALSE(edit.calendarVisible());
    EXPECT_EQ(edit.text(), QStringLiteral("02.04.2024"));
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field("Datum").asDate(), QDate(2024, 4, 2));
}

TEST_F(ControlsTest, ImageShowsTheBlobOfTheRecord) {
    // Builds a 4×3 red PNG in memory, so that a real image sits in Alpha's blob.
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    db.exec(QStringLiteral("UPDATE buch SET Bild = ? WHERE Id = 1"), QVariantList{png});
    // Beta's blob holds bytes that are not an image, which must count as no picture.
    db.exec(QStringLiteral("UPDATE buch SET Bild = ? WHERE Id = 2"), QVariantList{QByteArray("kein Bild")});
    table->refresh();

    DBImage image;
    image.bind(source.get(), QStringLiteral("Bild"));
    ASSERT_TRUE(image.hasPicture());
    EXPECT_EQ(image.picture().size(), QSize(4, 3));
    table->next();
    EXPECT_FALSE(image.hasPicture());
    // A picture set from code shows until the record changes; moving to Gamma's NULL blob clears
    // it.
    image.setPicture(red); // a cover from code
    EXPECT_TRUE(image.hasPicture());
    table->next();
    EXPECT_FALSE(image.hasPicture());
}

} // namespace
} // namespace kolvu::ui::testing
