// The books form's record side: the sort order, the copy mode, new authors and
// publishers from the pickers, closing, the editable state, the keys, the
// input checks, the translation and the window's place.

#include "tests/catalogue/BooksFixture.h"

#include "catalogue/BooksLogic.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "platform/ui/data/DBBitBox.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBLookupComboBox.h"
#include "platform/ui/data/DBMemo.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/GridLayout.h"
#include "tests/support/PriceTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>

#include "platform/core/Settings.h"
#include "platform/ui/WindowPlacement.h"

namespace kolvu::test {
namespace {

using db::DataSetState;
using ui::NavButton;

// Adds two helpers to the books fixture: one reads the current copy's id, the other types into a
// data edit key by key, as a user would.
class BooksFormTest : public BooksTest {
protected:
    // Narrows the 64-bit Id of the copy table's current record to int, so it compares directly
    // with the fixture's int ids such as michel and momo.
    int currentId() { return int(copyValue("Id")); }
    // Types into a data edit as the user does and leaves it.
    void typeInto(ui::DBEdit* edit, const QString& text) {
        // Focus, select all and Backspace clear the old text through the edit's own key handling.
        // The copy therefore enters edit as it would for a user, not through a direct setText.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar c : text) {
            // QTest has no key for a character beyond ASCII ("€"): its text alone is typed.
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, char(c.unicode()));
            } else {
                // Key_unknown carries the character only as the event's text, so the edit receives
                // it as typed input.
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
        // Moving the focus to DBEdit4 makes the edit lose focus, which runs its leave check. A
        // refused entry pulls the focus back, and the input tests rely on that.
        books().DBEdit4->setFocus();
    }
};

// ---- Sort order -------------------------------------------------------------------

TEST_F(BooksFormTest, EachSortChoiceOrdersByItsIndexAndKeepsTheCopy) {
    // The fixture's copies in title order are Michel, Momo, Ronja; the form opens on idx_Titel
    // with "Titel" shown in the combo box.
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    EXPECT_EQ(copies().indexName(), QStringLiteral("idx_Titel"));
    EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("Titel"));
    onCopy(michel);
    // Goes through the eight choices in turn. Each one, applied through ComboBox1Change, must set
    // that choice's index and show its entry, and the cursor must stay on Michel throughout.
    for (int choice = 0; choice < 8; ++choice) {
        SCOPED_TRACE(choice);
        form.ComboBox1->setCurrentIndex(choice);
        form.ComboBox1Change();
        EXPECT_EQ(copies().indexName(), books::sortIndexName(choice));
        EXPECT_EQ(currentId(), michel);
        EXPECT_EQ(form.ComboBox1->currentText(), books::sortChoices().at(choice).entry);
    }
    // Typed text chooses nothing.
    form.ComboBox1->setCurrentIndex(-1);
    // With no current index, the typed text "Verlag" matches no choice. The index stays AutorId,
    // the one left by the loop's last choice.
    form.ComboBox1->setEditText(QStringLiteral("Verlag"));
    form.ComboBox1Change();
    EXPECT_EQ(copies().indexName(), QStringLiteral("AutorId"));
    // "Autor" orders by the author's id: Lindgren's copies before Ende's.
    copies().first();
    // AutorId orders by the author's id, so the first copy belongs to Lindgren.
    EXPECT_EQ(copyValue("Autor_id"), lindgren);
}

// A change of the sort order puts the copies read in order in memory; they
// stand row for row as the file's ORDER BY of the index puts them, umlauts and
// case included.
TEST_F(BooksFormTest, EachSortChoiceStandsAsTheFileOrdersIt) {
    // Umlauts, ß against ss, case variants, an accented letter and the empty string are the cases
    // where a locale comparison and the engine's comparison could disagree.
    const QStringList words = {QStringLiteral("Äpfel"),   QStringLiteral("apfel"),
                               QStringLiteral("Apfel"),   QStringLiteral("Öl"),
                               QStringLiteral("Ol"),      QStringLiteral("Straße"),
                               QStringLiteral("Strasse"), QStringLiteral("STRASSE"),
                               QStringLiteral("über"),    QStringLiteral("Uber"),
                               QStringLiteral("Müller"),  QStringLiteral("Mueller"),
                               QStringLiteral("émile"),   QString()};
    // Writes 3 × 14 = 42 rows, with each column derived from i. For i = 3 the title is "Öl",
    // RLabel is words[21 % 14] = "STRASSE", Inventarnummer is 111 % 11 = 1, Barcode is "ÖL0", ISBN
    // is words[15 % 14] = "apfel", Medientyp is 1 and Antolin is "J". An empty title gets a NULL
    // barcode.
    for (int i = 0; i < 3 * int(words.size()); ++i) {
        const QString word = words.at(i % words.size());
        exec(QStringLiteral(
                 "INSERT INTO buch (Titel, RLabel, Inventarnummer, Barcode, ISBN, Medientyp, Autor_id, "
                 "Antolin) VALUES (:t, :r, :n, :b, :i, :m, :a, :z)"),
             {{QStringLiteral("t"), word},
              {QStringLiteral("r"), words.at((i * 7) % words.size())},
              {QStringLiteral("n"), (i * 37) % 11},
              {QStringLiteral("b"),
               word.isEmpty() ? QVariant() : QVariant(word.toUpper() + QString::number(i % 3))},
              {QStringLiteral("i"), words.at((i * 5) % words.size())},
              {QStringLiteral("m"), i % 3 + 1},
              {QStringLiteral("a"), lindgren},
              {QStringLiteral("z"), i % 2 ? QStringLiteral("J") : QStringLiteral("N")}});
    }
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    // Collects the Id of every record from first to eof, which gives a dataset's row order as a
    // list that can be compared.
    auto ids = [](db::DataSet& set) {
        QList<qint64> result;
        for (set.first(); !set.eof(); set.next()) {
            result.append(set.fieldByName(QStringLiteral("Id")).asLargeInt());
        }
        return result;
    };
    // Mixes the choices and repeats 6, so each switch starts from a different previous order.
    for (const int choice : {2, 6, 0, 5, 6, 1, 3, 4, 7, 6}) {
        SCOPED_TRACE(choice);
        form.ComboBox1->setCurrentIndex(choice);
        form.ComboBox1Change();
        // A separate table opened on the same index yields the order the file engine itself
        // produces. The form's in-memory order must equal it row for row.
        db::Table fresh(&dm().Database1, QStringLiteral("buch.db"));
        fresh.setIndexName(books::sortIndexName(choice));
        fresh.open();
        EXPECT_EQ(ids(copies()), ids(fresh));
    }
    // A copy saved now takes its place by the engine's own comparison: the same one.
    copies().append();
    // Index 6 is still active from the loop's last choice. The new title "Ärger" must land where
    // the engine puts it, not at the end.
    copies().fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("Ärger"));
    copies().fieldByName(QStringLiteral("Inventarnummer")).setAsInteger(99);
    copies().post();
    db::Table fresh(&dm().Database1, QStringLiteral("buch.db"));
    fresh.setIndexName(books::sortIndexName(6));
    fresh.open();
    EXPECT_EQ(ids(copies()), ids(fresh));
}

TEST_F(BooksFormTest, TheStoredSortIsTakenOnShowingAndAnUnknownOneKeepsTheTitles) {
    startBooks();
    // Stored values 9 and -1 lie outside the choices and fall back to idx_Titel. Values 3 and 0
    // map to ISBN and Antolin.
    for (const auto& [stored, index] : {std::pair{3, "ISBN"}, std::pair{9, "idx_Titel"},
                                        std::pair{-1, "idx_Titel"}, std::pair{0, "Antolin"}}) {
        SCOPED_TRACE(stored);
        // Resets the index before each case so that a fallback to idx_Titel is really taken on
        // showing and is not left over from the previous case.
        copies().setIndexName(QStringLiteral("idx_Titel"));
        userSettings()->setValue(TfrmVudadov::SortSettingName(), stored);
        showBooks();
        EXPECT_EQ(copies().indexName(), QString::fromUtf8(index));
        // Button4 closes the form without asking, so the next showBooks shows it afresh and reads
        // the stored sort again.
        books().Button4->click();
    }
}

// ---- Copy mode -----------------------------------------------------------------------

TEST_F(BooksFormTest, TheCopyModeNeedsAnAuthorAndAPublisher) {
    // Ronja loses its author (NULL). Michel gets publisher 0, which counts as none.
    exec(QStringLiteral("UPDATE buch SET Autor_id = NULL WHERE Id = :id"), {{QStringLiteral("id"), ronja}});
    exec(QStringLiteral("UPDATE buch SET Verlag_id = 0 WHERE Id = :id"), {{QStringLiteral("id"), michel}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        int copy;
        int warning;
    };
    // 64749 is the warning for a missing author and 64750 for a missing publisher. A warning
    // leaves the button unchecked and CopyMode off; Momo, having both, switches it on and is last,
    // so copy mode ends switched on.
    for (const Case& c : {Case{ronja, 64749}, Case{michel, 64750}, Case{momo, 0}}) {
        SCOPED_TRACE(c.warning);
        onCopy(c.copy);
        if (c.warning) {
            dialogs().expectExactMessage(MsgType::Warning, S(c.warning));
        }
        form.btnCopyMode->click();
        EXPECT_EQ(form.btnCopyMode->isChecked(), c.warning == 0);
        EXPECT_EQ(dm().CopyMode, c.warning == 0);
    }
    // While copy mode is on, the window title is S(64767).
    EXPECT_EQ(form.windowTitle(), S(64767));
    // It lasts across closing and showing again; switching it off always works.
    form.close();
    showBooks();
    EXPECT_TRUE(form.btnCopyMode->isChecked());
    EXPECT_EQ(form.windowTitle(), S(64767));
    // Ronja has no author, yet the click still switches copy mode off and the title returns to
    // S(64736): the checks guard only switching on.
    onCopy(ronja);
    form.btnCopyMode->click();
    EXPECT_FALSE(dm().CopyMode);
    EXPECT_EQ(form.windowTitle(), S(64736));
}

// ---- New author or publisher -------------------------------------------------------------

TEST_F(BooksFormTest, ANewAuthorOrPublisherFromThePicker) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        const char* what;
        bool author;
        bool ok;
        // Only the author picker saves the copy after the round trip; after a new publisher the
        // copy stays in edit.
        bool posted; // the copy saved afterwards
    };
    const Case cases[] = {
        {"a new author", true, true, true},
        {"the authors form cancelled", true, false, true},
        {"a new publisher", false, true, false},
        {"the publishers form cancelled", false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onCopy(momo);
        ui::DBLookupComboBox* picker = c.author ? form.RxDBLookupCombo1 : form.RxDBLookupCombo2;
        const qint64 before = copyValue(c.author ? "Autor_id" : "Verlag_id");
        picker->setFocus();
        settle();
        // The user picks the empty entry and the picker closes.
        ASSERT_TRUE(picker->setKeyValue(QVariant()));
        EXPECT_EQ(picker->currentText(), S(c.author ? 64764 : 64765));
        // Each case gets its own name, "Neu 1" to "Neu 4", so the query by name below finds only
        // this case's record.
        const QString name = QStringLiteral("Neu %1").arg(++n);
        bool started = false;
        // Runs while the close-up below is busy with the reference-data form. It waits until that
        // form is visible with its table in Insert, then either names the record and clicks
        // Button1 or clicks Button2.
        later([&] {
            ReferenceDataForm* other = c.author ? static_cast<ReferenceDataForm*>(&authorsForm())
                                                : static_cast<ReferenceDataForm*>(&publishersForm());
            db::Table& list = c.author ? dm().tblAutor : dm().tblVerlag;
            started = waitFor([&] { return other->isVisible() && list.state() == DataSetState::Insert; });
            if (c.ok && started) {
                list.fieldByName(QStringLiteral("Name")).setAsString(name);
                other->Button1->click();
            } else {
                other->Button2->click();
            }
        });
        c.author ? form.RxDBLookupCombo1CloseUp() : form.RxDBLookupCombo2CloseUp();
        EXPECT_TRUE(started) << "the form started with a new record";
        EXPECT_FALSE(dm().Neuanlage);
        const char* column = c.author ? "Autor_id" : "Verlag_id";
        const QString table = c.author ? QStringLiteral("autor") : QStringLiteral("verlag");
        // When no row exists, the invalid QVariant converts to 0. So created > 0 holds exactly in
        // the accepted cases.
        const qint64 created = value(QStringLiteral("SELECT Id FROM %1 WHERE Name = :n").arg(table),
                                     {{QStringLiteral("n"), name}})
                                   .toLongLong();
        EXPECT_EQ(created > 0, c.ok);
        // The picker's field takes the new id only when the record was saved; a cancelled form
        // leaves the previous id.
        EXPECT_EQ(copyValue(column), c.ok ? created : before);
        EXPECT_EQ(copies().isEditing(), !c.posted);
        EXPECT_EQ(stored(momo, column).toLongLong(), c.posted ? copyValue(column) : before);
        // Cancels a leftover edit so that the next case starts again from Momo in browse.
        if (copies().isEditing()) {
            copies().cancel();
        }
    }
}

TEST_F(BooksFormTest, ANewAuthorForACopyBeingEnteredLeavesItUnsaved) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM buch"));
    // Starts a new copy through the navigator, so the copy is in Insert and not yet in the file
    // when the picker runs.
    ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Insert));
    form.RxDBLookupCombo1->setFocus();
    settle();
    ASSERT_TRUE(form.RxDBLookupCombo1->setKeyValue(QVariant()));
    later([&] {
        ASSERT_TRUE(waitFor(
            [&] { return authorsForm().isVisible() && dm().tblAutor.state() == DataSetState::Insert; }));
        dm().tblAutor.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Preußler"));
        authorsForm().Button1->click();
    });
    form.RxDBLookupCombo1CloseUp();
    // After the new author is saved, the copy stays in Insert. The row count is unchanged, yet
    // Autor_id already holds the new author's id.
    EXPECT_EQ(copies().state(), DataSetState::Insert);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), before) << "no half-entered copy is saved";
    EXPECT_EQ(copies().fieldByName(QStringLiteral("Autor_id")).asLargeInt(),
              value(QStringLiteral("SELECT Id FROM autor WHERE Name = 'Preußler'")).toLongLong());
    copies().cancel();
}

// ---- Closing -----------------------------------------------------------------------------------

TEST_F(BooksFormTest, ClosingAskedAnsweredAndRefused) {
    startBooks();
    struct Case {
        const char* what;
        std::function<void(TfrmVudadov&)> close;
        // When set, the close expects confirmation S(64746) and answers with answer. Button4 and
        // Button3 close without asking.
        const char* question; // expected answer, nullptr: no question
        Button answer;
        bool closes;
        const char* title; // stored afterwards
    };
    const Case cases[] = {
        {"closed and saved", [](TfrmVudadov& f) { f.close(); }, "yes", Yes, true, "Momo neu"},
        {"closed and dropped", [](TfrmVudadov& f) { f.close(); }, "no", No, true, "Momo"},
        {"a refused save keeps the form open", [](TfrmVudadov& f) { f.close(); }, "yes", Yes, false, "Momo"},
        {"abbrechen drops without asking", [](TfrmVudadov& f) { f.Button4->click(); }, nullptr, No, true,
         "Momo"},
        {"Speichern und beenden saves without asking", [](TfrmVudadov& f) { f.Button3->click(); }, nullptr,
         No, true, "Momo neu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the stored title and refreshes the table so each case starts from "Momo"
        // regardless of what the previous case saved.
        exec(QStringLiteral("UPDATE buch SET Titel = 'Momo' WHERE Id = :id"), {{QStringLiteral("id"), momo}});
        copies().refresh();
        showBooks();
        TfrmVudadov& form = books();
        onCopy(momo);
        copies().edit();
        copies().fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("Momo neu"));
        // Only the third case keeps the form open: a change written meanwhile makes the save fail,
        // so the form stays visible with the copy still in edit.
        const bool refused = !c.closes;
        if (refused) {
            // Another computer changes the copy meanwhile: the save is refused.
            exec(QStringLiteral("UPDATE buch SET Stichwort = 'anderswo' WHERE Id = :id"),
                 {{QStringLiteral("id"), momo}});
        }
        if (c.question) {
            dialogs().expectExactMessage(MsgType::Confirmation, S(64746), c.answer);
        }
        if (refused) {
            dialogs().expectMessage(MsgType::Error, QStringLiteral("anderen Arbeitsplatz"));
        }
        c.close(form);
        EXPECT_EQ(form.isVisible(), !c.closes);
        EXPECT_EQ(stored(momo, "Titel").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(copies().isEditing(), refused) << "a closed form never leaves the copy in edit";
        if (refused) {
            copies().cancel();
            form.close();
            // Clears Stichwort on every row so the next case's save is not refused as well.
            exec(QStringLiteral("UPDATE buch SET Stichwort = NULL"));
        }
    }
}

// ---- Editable state -------------------------------------------------------------------------------

TEST_F(BooksFormTest, TheRightsAndTheDelistedBoxDecideWhatCanBeChanged) {
    startBooks();
    exec(QStringLiteral("UPDATE buch SET ausgelistet = 'T' WHERE Id = :id"),
         {{QStringLiteral("id"), michel}});
    copies().refresh();
    struct Case {
        const char* what;
        bool schreiben, aendern, ausleihe;
        bool delisted;
        bool editable, delistedBoxEditable, flags, insert, post;
    };
    // For example, "create only" allows new copies (insert) and edits but gives no flags and no
    // post. A delisted copy is never editable, yet its delisted box stays editable whenever a
    // create or change right is held, so it can be unticked.
    const Case cases[] = {
        {"every right", true, true, true, false, true, true, true, true, true},
        {"no right", false, false, false, false, false, false, false, false, false},
        {"create only", true, false, false, false, true, true, false, true, false},
        {"change only", false, true, false, false, true, true, true, false, true},
        {"lending only", false, false, true, false, false, false, false, false, false},
        {"a delisted copy, every right", true, true, true, true, false, true, true, true, true},
        {"a delisted copy, change only", false, true, false, true, false, true, true, false, true},
        {"a delisted copy, no right", false, false, false, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every right first, so only the three rights of the case apply.
        dm().SetAllRights(false);
        dm().Schreibrecht = c.schreiben;
        dm().AendernRecht = c.aendern;
        dm().Ausleihrecht = c.ausleihe;
        showBooks();
        TfrmVudadov& form = books();
        onCopy(c.delisted ? michel : momo);
        EXPECT_EQ(form.DBCBAusgelistet->isChecked(), c.delisted);
        EXPECT_EQ(form.DBEdit2->readOnlyByCode(), !c.editable);
        // Bold text marks the editable state of DBEdit2.
        EXPECT_EQ(form.DBEdit2->font().bold(), c.editable);
        EXPECT_EQ(form.DBMemo1->readOnlyByCode(), !c.editable);
        EXPECT_EQ(form.RxDBLookupCombo1->isReadOnly(), !c.editable);
        EXPECT_EQ(form.DBCBSchulbuch->isReadOnly(), !c.editable);
        EXPECT_EQ(form.DBGrid1->isReadOnly(), !c.editable);
        EXPECT_TRUE(form.DBGrid1->multiSelect());
        EXPECT_EQ(form.DBCBAusgelistet->isReadOnly(), !c.delistedBoxEditable);
        EXPECT_EQ(form.dbBitBox1->isEnabled(), c.flags);
        EXPECT_EQ(form.DBNavigator2->buttonAllowed(NavButton::Insert), c.insert);
        EXPECT_EQ(form.DBNavigator2->buttonAllowed(NavButton::Delete), c.insert);
        EXPECT_EQ(form.DBNavigator1->buttonAllowed(NavButton::Delete), c.insert)
            << "the keys meet the same rights";
        // Holds whenever the copy is in browse; when it is in edit, Post must be allowed.
        EXPECT_EQ(form.DBNavigator2->buttonAllowed(NavButton::Post) || !copies().isEditing(), true);
        // The grey of a delisted copy.
        EXPECT_EQ(form.DBEdit2->palette().color(QPalette::Base) ==
                      form.DBEdit2->palette().color(QPalette::Button),
                  c.delisted);
        // These edits only display values and stay disabled under every set of rights.
        for (QWidget* display : std::initializer_list<QWidget*>{form.DBEdit18, form.DBEdit19, form.DBEdit20,
                                                                form.Edit1, form.Edit2, form.edBis}) {
            EXPECT_FALSE(display->isEnabled()) << display->objectName().toStdString();
        }
        // Posting follows the right to change once the copy is edited.
        if (c.aendern) {
            copies().edit();
            settle();
            EXPECT_TRUE(form.DBNavigator2->isButtonEnabled(NavButton::Post));
            copies().cancel();
        }
        form.close();
    }
}

TEST_F(BooksFormTest, TickingDelistedGreysTheCopyAndUntickingTakesItBack) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    // The click puts the copy into edit, so the cancel at the end drops the change and nothing is
    // stored.
    form.DBCBAusgelistet->click();
    EXPECT_TRUE(form.DBEdit2->readOnlyByCode());
    EXPECT_FALSE(form.DBCBAusgelistet->isReadOnly());
    form.DBCBAusgelistet->click();
    EXPECT_FALSE(form.DBEdit2->readOnlyByCode());
    copies().cancel();
}

TEST_F(BooksFormTest, TheFormLeavesTheSettingsPasswordsWordAlone) {
    // With a settings password set and Angemeldet false, showing the form must neither log the
    // user in nor make the form read-only; start() granted every right.
    exec(QStringLiteral("UPDATE vorgaben SET Passwort = 'x'"));
    startBooks();
    dm().Angemeldet = false;
    showBooks();
    EXPECT_FALSE(dm().Angemeldet) << "the rights make the form editable, not the password entered";
    EXPECT_FALSE(books().DBEdit2->readOnlyByCode());
    books().close();
    // The reverse case: a logged-in user with no rights stays logged in after the form is shown.
    dm().Angemeldet = true;
    dm().SetAllRights(false);
    showBooks();
    EXPECT_TRUE(dm().Angemeldet);
}

// ---- Keys --------------------------------------------------------------------------------------------

TEST_F(BooksFormTest, TheNavigationKeys) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    // In title order: Michel, Momo, Ronja.
    struct Step {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int copy;
    };
    onCopy(michel);
    const Step steps[] = {
        {"Page Down: next", Qt::Key_PageDown, Qt::NoModifier, momo},
        {"Ctrl+Page Down: last", Qt::Key_PageDown, Qt::ControlModifier, ronja},
        {"Page Up: prior", Qt::Key_PageUp, Qt::NoModifier, momo},
        {"Ctrl+Page Up: first", Qt::Key_PageUp, Qt::ControlModifier, michel},
        {"Shift+Page Down: nothing", Qt::Key_PageDown, Qt::ShiftModifier, michel},
        {"Ctrl+Shift+Page Down: nothing", Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, michel},
    };
    form.DBEdit4->setFocus();
    for (const Step& s : steps) {
        QTest::keyClick(form.DBEdit4, Qt::Key(s.key), s.modifiers);
        EXPECT_EQ(currentId(), s.copy) << s.what;
    }
    // Ctrl+Insert: a new copy on the page "Details", with the author and publisher of Michel.
    form.PageControl1->setCurrentWidget(form.tsTabelle);
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(copies().state(), DataSetState::Insert);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.tsDetail);
    EXPECT_EQ(copyValue("Autor_id"), lindgren);
    EXPECT_EQ(copyValue("Verlag_id"), oetinger);
    EXPECT_FALSE(dm().UebernehmeAutorVerlag);
    copies().cancel();

    // Without the right to create data the keys insert and delete nothing.
    dm().Schreibrecht = false;
    // Reapplies the rights to the form. Changing Schreibrecht alone does not reach the navigators
    // or the keys.
    form.dis_en_able(true);
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM buch"));
    form.DBEdit4->setFocus();
    QTest::keyClick(form.DBEdit4, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(form.DBEdit4, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(copies().state(), DataSetState::Browse);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), before);

    // With it, Ctrl+Delete asks and deletes; a lent copy is kept.
    dm().Schreibrecht = true;
    form.dis_en_able(true);
    // Lending Momo to a new reader makes its deletion end in the CopyLentText warning after the
    // confirmation, so the row stays. Michel, not lent, is deleted.
    const int reader = addReader(QStringLiteral("Sommer"), QStringLiteral("Lisa"));
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k WHERE Id = :id"),
         {{QStringLiteral("k"), reader}, {QStringLiteral("id"), momo}});
    onCopy(momo);
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("löschen"), Yes);
    dialogs().expectExactMessage(MsgType::Warning, TdmVudadov::CopyLentText());
    QTest::keyClick(form.DBEdit4, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(stored(momo, "Id").isValid());
    onCopy(michel);
    dialogs().expectMessage(MsgType::Confirmation, QStringLiteral("löschen"), Yes);
    QTest::keyClick(form.DBEdit4, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(stored(michel, "Id").isValid());
}

// ---- Input -----------------------------------------------------------------------------------------------

TEST_F(BooksFormTest, TheInventoryNumberTakesDigitsOnly) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    form.DBEdit1->setFocus();
    // Puts the cursor after "103" without selecting, so accepted keys are appended and not
    // replacing.
    form.DBEdit1->end(false);
    QTest::keyClicks(form.DBEdit1, QStringLiteral("a-. "));
    EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("103"));
    // Letters, the minus, the point and the space are all dropped, and none of them starts an
    // edit.
    EXPECT_EQ(copies().state(), DataSetState::Browse) << "a dropped key starts no edit";
    QTest::keyClick(form.DBEdit1, Qt::Key_Backspace);
    QTest::keyClicks(form.DBEdit1, QStringLiteral("7"));
    EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("107"));
    // The Backspace and the digit are accepted; they leave "107" and the copy in Edit.
    EXPECT_EQ(copies().state(), DataSetState::Edit);
    copies().cancel();
}

TEST_F(BooksFormTest, ANumberThatIsNoNumberGivesTheFieldsMessageAndKeepsTheEdit) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        const char* what;
        ui::DBEdit* edit;
        const char* typed;
        bool refused;
        // The message for the year and the reading age; the price case gives price::kNoAmount
        // instead.
        const char* message = "ist keine gültige Zahl";
    };
    const Case cases[] = {
        {"a price", form.DBEdit16, "zwoelf", true, price::kNoAmount},
        {"a price with a comma", form.DBEdit16, "12,50", false},
        {"a year", form.DBEdit12, "neu", true},
        {"a year", form.DBEdit12, "2001", false},
        {"a reading age", form.DBEdit3, "ab acht", true},
        {"a reading age range", form.DBEdit3, "8-10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onCopy(momo);
        if (c.refused) {
            dialogs().expectMessage(MsgType::Error, QString::fromUtf8(c.message));
        }
        typeInto(c.edit, QString::fromUtf8(c.typed));
        // Focus back in the edit after typeInto moved it away means the entry was refused.
        EXPECT_EQ(c.edit->hasFocus(), c.refused) << "a refused entry keeps the edit";
        if (c.refused) {
            EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.typed));
            // Escape leaves the refused edit so the cancel can drop the copy's change.
            QTest::keyClick(c.edit, Qt::Key_Escape);
        } else {
            ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
        }
        copies().cancel();
    }
    // Only the accepted entries were posted: "12,50" is stored as 12.5.
    EXPECT_EQ(stored(momo, "preis").toDouble(), 12.5);
    EXPECT_EQ(stored(momo, "Jahr").toString(), QStringLiteral("2001"));
    EXPECT_EQ(stored(momo, "lesealter").toString(), QStringLiteral("8-10"));
}

TEST_F(BooksFormTest, APriceIsReadTheGermanWayAndARefusedOneIsNamed) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    for (const PriceText& c : kPriceTexts) {
        SCOPED_TRACE(c.text);
        onCopy(momo);
        const QVariant before = stored(momo, "preis");
        // A text without an amount is refused with an error that quotes the text in single quotes
        // and names its reason.
        if (!c.amount) {
            dialogs().expectMessage(MsgType::Error, QStringLiteral("'%1'").arg(QString::fromUtf8(c.text)));
        }
        typeInto(form.DBEdit16, QString::fromUtf8(c.text));
        if (c.amount) {
            ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
            EXPECT_DOUBLE_EQ(stored(momo, "preis").toDouble(), *c.amount);
        } else {
            EXPECT_TRUE(dialogs().shown().back().text.contains(QString::fromUtf8(c.reason)))
                << dialogs().shown().back().text.toStdString();
            EXPECT_TRUE(form.DBEdit16->hasFocus()) << "a refused entry keeps the edit";
            QTest::keyClick(form.DBEdit16, Qt::Key_Escape);
            copies().cancel();
            EXPECT_EQ(stored(momo, "preis"), before);
        }
    }

    // In English the field shows the amount with a decimal point and reads it so.
    const db::TextFormats saved = db::textFormats();
    // With the English formats, "1,234.50 €" is read as 1234.5.
    db::setTextFormats(db::englishTextFormats());
    onCopy(momo);
    typeInto(form.DBEdit16, QStringLiteral("1,234.50 €"));
    ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
    EXPECT_DOUBLE_EQ(stored(momo, "preis").toDouble(), 1234.5);
    form.DBEdit16->setFocus();
    settle();
    // For editing, the field shows the bare number with a decimal point, so appending "1" gives
    // 1234.51.
    EXPECT_EQ(form.DBEdit16->text(), QStringLiteral("1234.5"));
    typeInto(form.DBEdit16, form.DBEdit16->text() + QStringLiteral("1"));
    ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
    EXPECT_DOUBLE_EQ(stored(momo, "preis").toDouble(), 1234.51);
    // The German "12,50" is refused in English, and the message names the expected form.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("'12,50' ist kein Betrag in der Form 1,234.50 €"));
    typeInto(form.DBEdit16, QStringLiteral("12,50"));
    QTest::keyClick(form.DBEdit16, Qt::Key_Escape);
    copies().cancel();
    // Restores the formats the fixture uses. The stored price remains 1234.51 because the refused
    // entry was cancelled.
    db::setTextFormats(saved);
    EXPECT_DOUBLE_EQ(stored(momo, "preis").toDouble(), 1234.51);
}

TEST_F(BooksFormTest, TheReadingAgesCaption) {
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    // Momo starts with caption S(64740). Ticking DBCheckBox2 (Antolin "J") gives S(64739), and
    // also ticking the school book box gives S(64738).
    EXPECT_EQ(form.Label3->text(), S(64740));
    form.DBCheckBox2->click(); // gelistet
    EXPECT_EQ(form.Label3->text(), S(64739));
    form.DBCBSchulbuch->click();
    EXPECT_EQ(form.Label3->text(), S(64738));
    ASSERT_TRUE(form.DBNavigator2->btnClick(NavButton::Post));
    EXPECT_EQ(stored(momo, "Antolin").toString(), QStringLiteral("J"));
    EXPECT_EQ(stored(momo, "IstSchulbuch").toString(), QStringLiteral("T"));
    // Ronja has neither flag, so the caption follows the current copy back to S(64740).
    onCopy(ronja);
    EXPECT_EQ(form.Label3->text(), S(64740));
}

// ---- Media types, translation and the window
// ----------------------------------------------------------------

TEST_F(BooksFormTest, TheMediaTypePickersRightClickShowsTheTypesReadOnlyWithoutTheSettingsRights) {
    startBooks();
    for (const bool settingsRight : {false, true}) {
        SCOPED_TRACE(settingsRight);
        dm().VorgabenRecht = settingsRight;
        // The user admin right stays off in both cases, so only VorgabenRecht decides whether the
        // media types can be edited.
        dm().UserAdminRecht = false;
        showBooks();
        books().RxDBLookupCombo3RightClick();
        TfrmMedientyp& types = *commands().form<TfrmMedientyp>(cmd::Medientypen);
        ASSERT_TRUE(waitFor([&] { return types.isVisible(); }));
        // The types form opens beside the books form and not modally.
        EXPECT_FALSE(types.isShownModally());
        EXPECT_EQ(types.editable(), settingsRight);
        types.close();
        books().close();
    }
}

TEST_F(BooksFormTest, TheGridsTitlesFollowTheLanguageAndTheFreeTexts) {
    exec(QStringLiteral("UPDATE vorgaben SET Freitext2Bez = 'Standort'"));
    startBooks();
    struct Case {
        int language;
        const char* titel;
        const char* lesealter;
        const char* caption;
    };
    for (const Case& c :
         {Case{1031, "Titel", "Lesealter", "Bücher"}, Case{1033, "Title", "Recommended Age", "Books"},
          Case{1031, "Titel", "Lesealter", "Bücher"}}) {
        SCOPED_TRACE(c.language);
        switchLanguage(c.language);
        showBooks();
        ui::DBGrid& grid = *books().DBGrid1;
        EXPECT_EQ(grid.columnTitle(grid.columnOfField(QStringLiteral("Titel"))), QString::fromUtf8(c.titel));
        EXPECT_EQ(grid.columnTitle(grid.columnOfField(QStringLiteral("lesealter"))),
                  QString::fromUtf8(c.lesealter));
        // The free text's title comes from vorgaben in every language. lblFreitext[1] is the
        // second free text's label.
        EXPECT_EQ(grid.columnTitle(grid.columnOfField(QStringLiteral("Freitext2"))),
                  QStringLiteral("Standort"));
        EXPECT_EQ(books().lblFreitext[1]->text(), QStringLiteral("Standort"));
        EXPECT_EQ(books().windowTitle(), QString::fromUtf8(c.caption));
        onCopy(momo);
        // Saves screenshots only when KOLVU_BOOKS_SCREENSHOTS is set; otherwise these calls do
        // nothing.
        grab(QStringLiteral("details-%1").arg(c.language));
        books().PageControl1->setCurrentWidget(books().tsTabelle);
        grab(QStringLiteral("table-%1").arg(c.language));
        books().close();
    }
}

TEST_F(BooksFormTest, TheLayoutSortAndPlaceAreKeptFromOneShowingToTheNext) {
    startBooks();
    // Routes the form's window places to the data module, so closing writes a row to Fenster and
    // showing reads it back, scaled.
    ui::Form::setWindowStore(
        [this](const QString& name, QRect rect) {
            dm().SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
        },
        [this](const QString& name, const ui::Form::ScaleFn& scaleBy) -> std::optional<QRect> {
            return dm().LoadWindowScaled(name, scaleBy);
        });
    showBooks();
    TfrmVudadov& form = books();
    // Choice 2 is the inventory-number order, idx_Inventarnummer.
    form.ComboBox1->setCurrentIndex(2);
    form.ComboBox1Change();
    QList<ui::GridColumn> columns = form.DBGrid1->columns();
    columns.move(2, 0); // Titel first
    columns[0].width = 333;
    form.DBGrid1->setColumns(columns);
    form.resize(880, 620);
    const QSize size = form.size();
    form.close();
    // Closing stores exactly one Fenster row with the new width, and stores the sort choice 2 in
    // the user settings.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM Fenster WHERE WindowName = 'Vudadov' AND Width = 880")),
        1);
    EXPECT_EQ(userSettings()->value(TfrmVudadov::SortSettingName()).toInt(), 2);

    // Another order meanwhile, then the form again.
    copies().setIndexName(QStringLiteral("Buchid"));
    showBooks();
    EXPECT_EQ(copies().indexName(), QStringLiteral("idx_Inventarnummer"));
    EXPECT_EQ(form.DBGrid1->columns().at(0).fieldName, QStringLiteral("Titel"));
    EXPECT_EQ(form.DBGrid1->columns().at(0).width, 333);
    EXPECT_EQ(form.DBGrid1->columns().at(0).title, QStringLiteral("Titel"));
    // The stored size, as far as the screen holds it with the window's frame.
    const QMargins frame = ui::windowFrameMargins(&form);
    const QSize framed = size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The stored size holds only as far as the screens allow. The expected size is the framed
    // rectangle clamped to the screens, less the frame again.
    EXPECT_EQ(form.size() + (framed - size), ui::clampToScreens(QRect(form.pos(), framed)).size());
    // Each activation, also a return from another window, takes the stored order and layout again.
    form.ComboBox1->setCurrentIndex(3);
    form.ComboBox1Change();
    columns = form.DBGrid1->columns();
    columns[0].width = 120;
    form.DBGrid1->setColumns(columns);
    ui::Form other;
    other.showNonModal();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    settle();
    EXPECT_EQ(copies().indexName(), QStringLiteral("idx_Inventarnummer"));
    EXPECT_EQ(form.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(form.DBGrid1->columns().at(0).width, 333);
}

// The lookup mode is read on activation only after the stored layout of the
// grid: without a layout that can be read the mode stays as it was.
TEST_F(BooksFormTest, TheLookupModeIsReadOnlyAfterTheStoredLayout) {
    startBooks();
    // Each case stores or removes a grid layout and then stores lookup mode 1. Only a readable
    // layout lets the mode be read.
    const struct {
        const char* what;
        std::function<void()> storeLayout;
        int mode;
    } cases[] = {
        {"no layout stored", [] { userSettings()->remove(TfrmVudadov::GridSettingName()); }, 0},
        {"a layout that cannot be read",
         [] { userSettings()->setValue(TfrmVudadov::GridSettingName(), QByteArray("kaputt")); }, 0},
        {"a stored layout",
         [this] { ui::storeGridLayout(TfrmVudadov::GridSettingName(), books().DBGrid1->columns()); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from mode 0, so a 1 afterwards can only come from the stored setting.
        books().LookupMode = 0;
        c.storeLayout();
        userSettings()->setValue(TfrmVudadov::LookupSettingName(), 1);
        showBooks();
        EXPECT_EQ(books().LookupMode, c.mode);
        // Button4 closes without asking, so the next case's showing is a new activation.
        books().Button4->click();
    }
}

} // namespace
} // namespace kolvu::test
