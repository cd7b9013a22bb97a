// The settings form: every page stored by "OK" and read back, nothing stored by
// "abbrechen" or Esc, the bound fields by the close box, the passwords, the lookup and mail modes,
// the report paths and their rewrite, the reset, bad input, and the forms it opens.

#include "tests/shell/MainWindowFixture.h"

#include "common/PasswordHash.h"
#include "data/UserSettingNames.h"
#include "platform/core/Settings.h"
#include "platform/ui/FileNameEdit.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBMemo.h"
#include "shell/ReportPaths.h"
#include "shell/ShellCommands.h"
#include "shell/TfrmVorgaben.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace kolvu::test {
namespace {

// The settings form is built directly over the fixture's data module and registry, without the
// main window. endProgram is counted in m_programEnded.
class SettingsFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // All rights are set, so no rights check gets in the way of the form's buttons.
        dm().SetAllRights(true);
        m_form = std::make_unique<TfrmVorgaben>(dm(), commands());
        QObject::connect(m_form.get(), &TfrmVorgaben::endProgram, [this] { ++m_programEnded; });
    }
    void TearDown() override {
        // A test that failed may leave the form open. Closing it shows the restart notice, which
        // is expected first so the dialog script is not left with an unexpected message.
        if (m_form && m_form->isVisible()) {
            dialogs().expectExactMessage(MsgType::Information, TfrmVorgaben::restartNotice());
            m_form->close();
        }
        m_form.reset();
        MainWindowTest::TearDown();
    }

    TfrmVorgaben& form() { return *m_form; }
    // Shows the form on its first page.
    void open() {
        // The first page is selected on each open so every open starts the same way. The wait
        // makes sure the window is exposed before keys are sent to it.
        form().PageControl1->setCurrentIndex(0);
        form().showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }
    // Closes it one of the three ways that store nothing, or with "OK".
    void closeBy(const char* how) {
        // Every way of closing shows the restart notice, including abbrechen and Esc. Any string
        // other than the three named ones, such as "close box", closes by the close box.
        dialogs().expectExactMessage(MsgType::Information, TfrmVorgaben::restartNotice());
        const QByteArray way(how);
        if (way == "OK") {
            form().Button1->click();
        } else if (way == "abbrechen") {
            form().Button2->click();
        } else if (way == "Esc") {
            QTest::keyClick(&form(), Qt::Key_Escape);
        } else {
            form().close(); // the close box
        }
        EXPECT_FALSE(form().isVisible()) << how;
    }
    // Shows the page of the control and types the text over what it holds.
    void type(QWidget* control, const QString& text) {
        // The page that holds the control is selected first, because only a control on the visible
        // page can take the focus that the key clicks go to.
        for (int i = 0; i < form().PageControl1->count(); ++i) {
            if (form().PageControl1->widget(i)->isAncestorOf(control)) {
                form().PageControl1->setCurrentIndex(i);
            }
        }
        control->setFocus();
        // A line edit is emptied by selecting all and pressing Backspace. Other controls, such as
        // the memo, get Ctrl+A and Backspace. keyClicks then types character by character, as a
        // user would.
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(control, Qt::Key_Backspace);
        }
        QTest::keyClicks(control, text);
    }
    // The column name is pasted into the SQL text, so only the fixed names used in these tests go
    // through it.
    QVariant row(const char* column) {
        return value(QStringLiteral("SELECT %1 FROM vorgaben").arg(QLatin1String(column)));
    }
    // Reads the user's own settings file, not the shared vorgaben row.
    QVariant user(const QString& key) { return userSettings()->value(key); }
    QString reportFolder() { return dm().ReportFolder(); }

    int m_programEnded = 0;

private:
    std::unique_ptr<TfrmVorgaben> m_form;
};

// One value is changed on each tab and stored with OK. The test then checks the row, the user
// settings and the data module's fields, and finally reopens the form to see every value shown
// again.
TEST_F(SettingsFormTest, EveryPageIsStoredByOkAndShownAgain) {
    QDir().mkpath(tempPath(QStringLiteral("Vorlagen")));
    const QString mahnungen = tempPath(QStringLiteral("Vorlagen/Mahnungen.vrx"));
    open();
    TfrmVorgaben& f = form();
    // "Allgemein"
    type(f.DBEdit2, QStringLiteral("10"));
    type(f.DBEdit1, QStringLiteral("7"));
    f.DBCheckBox3->click(); // formal salutation off
    f.DBCheckBox2->click(); // fees on
    // Typed with a decimal comma, "1,5" is stored as 1.5, and "2,25" as 2.25.
    type(f.DBEdit19, QStringLiteral("1,5"));
    type(f.DBEdit22, QStringLiteral("2,25"));
    type(f.DBEdit11, QStringLiteral("120"));
    f.DBCheckBox1->click(); // no question before saving
    f.dbcbInvNrAuto->click();
    // "Berichte"
    f.reportEdit(QStringLiteral("rpMahnungen"))->setFileName(mahnungen);
    f.reportEdit(QStringLiteral("rpBeleg"))->setFileName(QStringLiteral("Beleg.vrx"));
    // "freie Felder"
    type(f.flagEdits[2], QStringLiteral("Signiert"));
    type(f.freeTextEdits[1], QStringLiteral("Standort"));
    // "Internetverbindung"
    type(f.DBEdit17, QStringLiteral("proxy.schule.local"));
    type(f.DBEdit18, QStringLiteral("http"));
    type(f.DBEdit20, QStringLiteral("bib"));
    type(f.DBEdit21, QStringLiteral("3128"));
    // setText is used instead of type. The password holds a euro sign and a space, to show it
    // comes back exactly as set.
    f.edProxyPassword->setText(QString::fromUtf8("Geh€im 1"));
    // Lookup mode 1 goes to BuchabfrageTyp in the user settings, not into the row.
    f.setLookupMode(1);
    // "Reservierung"
    type(f.DBEdit23, QStringLiteral("21"));
    // Index 2 is stored as the text "2" in MailMitClient.
    f.CBMailversand->setCurrentIndex(2);
    type(f.DBMemoReservierungsText, QStringLiteral("Ihr Buch %s liegt bis %s bereit."));
    closeBy("OK");

    EXPECT_EQ(row("MaxKlasse").toString(), QStringLiteral("10"));
    EXPECT_EQ(row("MaxVudadov").toInt(), 7);
    EXPECT_EQ(row("FoermlicheAnrede").toString(), QStringLiteral("F"));
    EXPECT_EQ(row("Gebuehr").toString(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(row("Geb_Betrag_Tag").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(row("Geb_Betrag_Woche").toDouble(), 2.25);
    EXPECT_EQ(row("ScaleFactor").toInt(), 120);
    EXPECT_EQ(row("SpeichernFragen").toString(), QStringLiteral("F"));
    EXPECT_EQ(row("InvNrAuto").toString(), QStringLiteral("T"));
    EXPECT_EQ(row("rpMahnungen").toString(), mahnungen);
    EXPECT_EQ(row("rpBeleg").toString(), QStringLiteral("Beleg.vrx"));
    EXPECT_EQ(row("FlagName3").toString(), QStringLiteral("Signiert"));
    EXPECT_EQ(row("Freitext2Bez").toString(), QStringLiteral("Standort"));
    EXPECT_EQ(row("Proxy").toString(), QStringLiteral("proxy.schule.local"));
    EXPECT_EQ(row("ProxyConnection").toString(), QStringLiteral("http"));
    EXPECT_EQ(row("ProxyUsername").toString(), QStringLiteral("bib"));
    EXPECT_EQ(row("ProxyPort").toInt(), 3128);
    EXPECT_EQ(row("reservierungszeit").toInt(), 21);
    EXPECT_EQ(row("MailMitClient").toString(), QStringLiteral("2"));
    EXPECT_EQ(row("ReservierungsMailText").toString(), QStringLiteral("Ihr Buch %s liegt bis %s bereit."));
    // The proxy password is the user's own, as typed, in a file only the user can read.
    EXPECT_TRUE(row("ProxyPassword").isNull());
    EXPECT_EQ(user(reg::ProxyPassword()).toString(), QString::fromUtf8("Geh€im 1"));
    EXPECT_EQ(QFileInfo(userSettings()->fileName()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(user(QStringLiteral("BuchabfrageTyp")).toInt(), 1);
    // What acts at once reached the data module.
    EXPECT_EQ(dm().MaxVudadov, 7);
    EXPECT_EQ(dm().MaxKlasse, QStringLiteral("10"));
    EXPECT_EQ(dm().Scalefactor, 120);
    EXPECT_FALSE(dm().SpeichernFragen());
    EXPECT_FALSE(dm().tblVorgaben.active()) << "open only while the form is shown";

    open();
    EXPECT_EQ(f.DBEdit1->text(), QStringLiteral("7"));
    // Only the start is checked, which shows the amount with two decimals.
    EXPECT_TRUE(f.DBEdit19->text().startsWith(QStringLiteral("1,50"))) << f.DBEdit19->text().toStdString();
    EXPECT_FALSE(f.DBCheckBox3->isChecked());
    EXPECT_TRUE(f.DBCheckBox2->isChecked());
    EXPECT_EQ(f.reportEdit(QStringLiteral("rpMahnungen"))->fileName(), mahnungen);
    EXPECT_EQ(f.flagEdits[2]->text(), QStringLiteral("Signiert"));
    EXPECT_EQ(f.DBEdit17->text(), QStringLiteral("proxy.schule.local"));
    EXPECT_EQ(f.edProxyPassword->text(), QString::fromUtf8("Geh€im 1"));
    EXPECT_EQ(f.edProxyPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.lookupMode(), 1);
    EXPECT_EQ(f.CBMailversand->currentIndex(), 2);
    EXPECT_EQ(f.DBMemoReservierungsText->toPlainText(), QStringLiteral("Ihr Buch %s liegt bis %s bereit."));
}

// The stored text breaks with "\n\r". The memo shows one line for each break, and OK writes the
// text back with those same breaks even though only another field changed.
TEST_F(SettingsFormTest, TheReservationMailTextShowsOneLineForEachBreakAndOkKeepsIt) {
    const QString text = QString::fromUtf8("das reservierte Buch/Medium [ %s ] ist nun verfügbar.\n\r"
                                           "Die Reservierung wird aufrecht erhalten bis: %s\n\r\n\r"
                                           "Ihr Bibliotheksteam");
    exec(QStringLiteral("UPDATE vorgaben SET ReservierungsMailText = :t"), {{QStringLiteral("t"), text}});
    open();
    TfrmVorgaben& f = form();
    EXPECT_EQ(f.DBMemoReservierungsText->toPlainText(),
              QString::fromUtf8("das reservierte Buch/Medium [ %s ] ist nun verfügbar.\n"
                                "Die Reservierung wird aufrecht erhalten bis: %s\n\n"
                                "Ihr Bibliotheksteam"));
    // A change elsewhere on the page: the text is written back as it was.
    type(f.DBEdit23, QStringLiteral("21"));
    closeBy("OK");
    EXPECT_EQ(row("ReservierungsMailText").toString(), text);

    // A line typed into it gets the text's own breaks.
    open();
    QPlainTextEdit* memo = form().DBMemoReservierungsText;
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Tel. 123"));
    closeBy("OK");
    // A Return at the end plus "Tel. 123" is stored as "\n\rTel. 123", using the text's own break.
    EXPECT_EQ(row("ReservierungsMailText").toString(), text + QStringLiteral("\n\rTel. 123"));
}

// "abbrechen" and Esc store nothing; the close box stores what was typed into
// the bound fields, and only those.
TEST_F(SettingsFormTest, AbbrechenAndEscStoreNothingTheCloseBoxStoresTheBoundFields) {
    // The proxy password is preset, so the test can tell that none of the three ways replaced it.
    userSettings()->setValue(reg::ProxyPassword(), QStringLiteral("alt"));
    for (const char* way : {"abbrechen", "Esc", "close box"}) {
        SCOPED_TRACE(way);
        // Only the close box stores, and only the data-bound fields: MaxVudadov and
        // reservierungszeit. The report path, mail mode, proxy password and lookup mode stay as
        // they were in all three ways.
        const bool stored = QByteArray(way) == "close box";
        open();
        TfrmVorgaben& f = form();
        type(f.DBEdit1, QStringLiteral("9"));
        type(f.DBEdit23, QStringLiteral("30"));
        f.reportEdit(QStringLiteral("rpMahnungen"))->setFileName(QStringLiteral("Neu.vrx"));
        f.CBMailversand->setCurrentIndex(3);
        type(f.edProxyPassword, QStringLiteral("neu"));
        f.setLookupMode(1);
        // The typed values are in the row's edit buffer, ready to be posted.
        ASSERT_TRUE(f.DBEdit1->commit());
        ASSERT_TRUE(f.DBEdit23->commit());
        ASSERT_TRUE(dm().tblVorgaben.isEditing());
        ASSERT_EQ(dm().tblVorgaben.fieldByName(QStringLiteral("MaxVudadov")).asInteger(), 9);
        closeBy(way);
        // 5 is the MaxVudadov of the fresh row, so with nothing stored it stays 5.
        EXPECT_EQ(row("MaxVudadov").toInt(), stored ? 9 : 5);
        // NULL counts as 0, so an unstored period reads 0.
        EXPECT_EQ(row("reservierungszeit").isNull() ? 0 : row("reservierungszeit").toInt(), stored ? 30 : 0);
        // Only the file name is compared, so the folder part of the stored path does not matter.
        EXPECT_EQ(reportFileName(row("rpMahnungen").toString()), QStringLiteral("Mahnungen.frf"));
        EXPECT_EQ(row("MailMitClient").toString(), QStringLiteral("1"));
        EXPECT_EQ(user(reg::ProxyPassword()).toString(), QStringLiteral("alt"));
        EXPECT_FALSE(user(reg::BuchabfrageTyp()).isValid());
        EXPECT_EQ(dm().MaxVudadov, stored ? 9 : 5);
        EXPECT_FALSE(dm().tblVorgaben.active());
    }
}

// 400 is above 365, so the close box shows the warning and the form stays open. The empty pending
// list confirms the warning was shown. abbrechen then stores nothing, not even the valid 8.
TEST_F(SettingsFormTest, AValueOutOfRangeKeepsTheFormOpenAtTheCloseBox) {
    open();
    type(form().DBEdit1, QStringLiteral("8"));
    type(form().DBEdit23, QStringLiteral("400"));
    dialogs().expectMessage(MsgType::Warning,
                            QString::fromUtf8("„Reservierungszeit (Tage)“ muss zwischen 0 und 365 liegen."));
    form().close();
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(dialogs().pending().isEmpty());
    closeBy("abbrechen");
    EXPECT_EQ(row("MaxVudadov").toInt(), 5) << "nothing stored";
    EXPECT_EQ(row("reservierungszeit").isNull() ? 0 : row("reservierungszeit").toInt(), 0);
}

// Run once with a stored hash and once with NULL. Both fields are disabled, take no focus, are
// masked and never show the hash text. The first field is empty only when nothing is stored, and
// OK leaves the column as it was. A NULL column reads back as an empty string.
TEST_F(SettingsFormTest, TheSettingsPasswordIsShownMaskedAndKeptAsStored) {
    const QString hash = hashPassword(QStringLiteral("Bücherei"));
    for (const QString& stored : {hash, QString()}) {
        SCOPED_TRACE(stored.isEmpty() ? "none stored" : "stored");
        exec(QStringLiteral("UPDATE vorgaben SET Passwort = :p"),
             {{QStringLiteral("p"), stored.isEmpty() ? QVariant() : QVariant(stored)}});
        open();
        TfrmVorgaben& f = form();
        for (QLineEdit* edit : {f.edPasswort1, f.EdPasswort2}) {
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(edit->text().contains(QStringLiteral("pbkdf2")));
        }
        EXPECT_EQ(f.edPasswort1->text().isEmpty(), stored.isEmpty());
        EXPECT_TRUE(f.EdPasswort2->text().isEmpty());
        closeBy("OK");
        EXPECT_EQ(row("Passwort").toString(), stored);
    }
}

// An old password in the shared row is removed by OK while the user's own is kept. Emptying the
// field then removes the user's key altogether.
TEST_F(SettingsFormTest, AProxyPasswordLeftInTheSharedRowIsRemovedByOk) {
    exec(QStringLiteral("UPDATE vorgaben SET ProxyPassword = 'xq!#'"));
    userSettings()->setValue(reg::ProxyPassword(), QStringLiteral("eigenes"));
    open();
    EXPECT_EQ(form().edProxyPassword->text(), QStringLiteral("eigenes"));
    closeBy("OK");
    EXPECT_TRUE(row("ProxyPassword").isNull());
    EXPECT_EQ(user(reg::ProxyPassword()).toString(), QStringLiteral("eigenes"));

    // An emptied proxy password leaves nothing behind.
    open();
    type(form().edProxyPassword, QString());
    closeBy("OK");
    EXPECT_FALSE(user(reg::ProxyPassword()).isValid());
}

// Traced: "2 " shows as 2 despite its trailing space. "T", "7", "-1" and NULL all show 0.
TEST_F(SettingsFormTest, AMailModeOutsideZeroToThreeShowsNoMail) {
    const struct Case {
        QVariant stored;
        int shown;
    } cases[] = {
        {QStringLiteral("0"), 0}, {QStringLiteral("3"), 3}, {QStringLiteral("2 "), 2},
        {QStringLiteral("T"), 0}, {QStringLiteral("7"), 0}, {QStringLiteral("-1"), 0},
        {QVariant(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        exec(QStringLiteral("UPDATE vorgaben SET MailMitClient = :m"), {{QStringLiteral("m"), c.stored}});
        open();
        EXPECT_EQ(form().CBMailversand->currentIndex(), c.shown);
        closeBy("abbrechen");
    }
}

// The lookup mode is read only from BuchabfrageTyp. A text value or the out-of-range 5 shows as 0.
// After OK, the filter proves that no second key with a different spelling of "abfrage" was
// written.
TEST_F(SettingsFormTest, TheLookupModeComesFromTheUsersSettingsUnderItsOneName) {
    const struct Case {
        const char* name;
        QVariant stored;
        int shown;
    } cases[] = {
        {"none", QVariant(), 0}, {"click", 1, 1}, {"automatic", 0, 0}, {"a text", QStringLiteral("abc"), 0},
        {"out of range", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isValid()) {
            userSettings()->setValue(QStringLiteral("BuchabfrageTyp"), c.stored);
        } else {
            userSettings()->remove(QStringLiteral("BuchabfrageTyp"));
        }
        open();
        EXPECT_EQ(form().lookupMode(), c.shown);
        closeBy("abbrechen");
    }
    // OK writes the value the books form reads, under the same name.
    open();
    form().setLookupMode(1);
    closeBy("OK");
    EXPECT_EQ(userSettings()->allKeys().filter(QStringLiteral("abfrage"), Qt::CaseInsensitive),
              QStringList{QStringLiteral("BuchabfrageTyp")});
    EXPECT_EQ(user(reg::BuchabfrageTyp()).toInt(), 1);
}

// The rewrite button sets each edit to the report folder plus the file name of the stored value. A
// path that names no file, whether NULL or ending in a separator, stays empty. The row itself
// changes only with OK, and that needs the folder to exist.
TEST_F(SettingsFormTest, TheRewritePointsEveryStoredPathIntoTheReportFolder) {
    exec(QString::fromUtf8(
        "UPDATE vorgaben SET rpMahnungen = 'C:\\programme\\marbo\\Vudadovei\\Berichte\\Mahnungen.frf', "
        "rpBeleg = '/srv/berichte/x.fr3', rpErsatz = 'Ersatz.frf', RpSchuelerliste = NULL, "
        "rpBuchCodes = 'C:\\Berichte\\'"));
    open();
    TfrmVorgaben& f = form();
    f.reportEdit(QStringLiteral("rpInventarListe"))->setFileName(QStringLiteral("getippt.vrx"));
    f.btnBerichtPfad->click();
    const QString folder = reportFolder();
    EXPECT_EQ(f.reportEdit(QStringLiteral("rpMahnungen"))->fileName(),
              folder + QStringLiteral("Mahnungen.frf"));
    EXPECT_EQ(f.reportEdit(QStringLiteral("rpBeleg"))->fileName(), folder + QStringLiteral("x.fr3"));
    EXPECT_EQ(f.reportEdit(QStringLiteral("rpErsatz"))->fileName(), folder + QStringLiteral("Ersatz.frf"));
    // From the stored value, not from what was typed.
    EXPECT_EQ(f.reportEdit(QStringLiteral("rpInventarListe"))->fileName(),
              folder + QStringLiteral("Inventarliste.frf"));
    // A setting that names no file stays empty: the printing takes its list's own template.
    EXPECT_TRUE(f.reportEdit(QStringLiteral("RpSchuelerliste"))->fileName().isEmpty());
    EXPECT_TRUE(f.reportEdit(QStringLiteral("rpBuchCodes"))->fileName().isEmpty());
    // Only the edits changed.
    EXPECT_EQ(row("rpBeleg").toString(), QStringLiteral("/srv/berichte/x.fr3"));
    // The report folder is there once templates were saved into it: OK stores the paths.
    ASSERT_TRUE(QDir().mkpath(folder));
    closeBy("OK");
    EXPECT_EQ(row("rpBeleg").toString(), folder + QStringLiteral("x.fr3"));
    EXPECT_TRUE(row("RpSchuelerliste").isNull());
}

// Traced: both separators count, "C:Beleg.fr3" keeps "Beleg.fr3", surrounding spaces are dropped,
// and a path ending in a separator or an empty path gives an empty string.
TEST_F(SettingsFormTest, ThePathRewriteKeepsTheFileNameAfterAnySeparator) {
    const QString folder = QStringLiteral("/home/bib/Kolvu/Berichte/");
    const struct Case {
        const char* stored;
        QString rewritten;
    } cases[] = {
        {"C:\\programme\\marbo\\Vudadovei\\Berichte\\Mahnungen.frf",
         folder + QStringLiteral("Mahnungen.frf")},
        {"/srv/berichte/x.fr3", folder + QStringLiteral("x.fr3")},
        {"Mahnungen.frf", folder + QStringLiteral("Mahnungen.frf")},
        {"C:Beleg.fr3", folder + QStringLiteral("Beleg.fr3")},
        {"\\\\server\\freigabe/Berichte\\Inventarliste.frf", folder + QStringLiteral("Inventarliste.frf")},
        {"  /a/b/Leihschein mit Klasse.vrx ", folder + QStringLiteral("Leihschein mit Klasse.vrx")},
        {"", QString()},
        {"C:\\Berichte\\", QString()},
        {"/srv/berichte/", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewriteReportPath(QString::fromUtf8(c.stored), folder), c.rewritten) << c.stored;
    }
    // The table of report settings has 13 entries.
    EXPECT_EQ(reportSettings().size(), 13);
}

// After the reset, the keys left are the proxy password, the update key and the web service,
// lookup mail and folder swap groups. Grid layouts, sort order and BuchabfrageTyp go. Each reset
// emits endProgram once.
TEST_F(SettingsFormTest, TheResetKeepsTheConnectionSettingsAndEndsTheProgram) {
    {
        auto s = userSettings();
        s->setValue(reg::BuchGrid(), QByteArray("layout"));
        s->setValue(reg::KindSort(), 2);
        s->setValue(reg::BuchabfrageTyp(), 1);
        s->setValue(reg::ProtokollGrid(), QByteArray("x"));
        s->setValue(reg::ProxyPassword(), QStringLiteral("geheim"));
        s->setValue(reg::WebServiceGroup() + QStringLiteral("/Endpunkt"), QStringLiteral("dienst.example"));
        s->setValue(reg::LookupMailGroup() + QStringLiteral("/Support"), QStringLiteral("Hilfe"));
        s->setValue(reg::UpdateKey(), QStringLiteral("c2NobMO8c3NlbA=="));
        s->setValue(reg::FolderSwapGroup() + QStringLiteral("/x/Ort"), QStringLiteral("/media/stick"));
    }
    open();
    dialogs().expectExactMessage(MsgType::Warning, TfrmVorgaben::resetNotice());
    form().Button4->click();
    EXPECT_EQ(m_programEnded, 1);
    QStringList left = userSettings()->allKeys();
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Buchabfrage/Support"), QStringLiteral("Ordnertausch/x/Ort"),
                                 QStringLiteral("ProxyPassword"), QStringLiteral("Update/Signaturschluessel"),
                                 QStringLiteral("Webdienst/Endpunkt")}));

    // With nothing to reset the program still ends.
    ASSERT_TRUE(resetUserSettings());
    dialogs().expectExactMessage(MsgType::Warning, TfrmVorgaben::resetNotice());
    form().Button4->click();
    EXPECT_EQ(m_programEnded, 2);
}

TEST_F(SettingsFormTest, BadInputIsRefusedAndTheFormStaysOpen) {
    // "/" followed by 299 characters makes 300, over the 255 limit in the message.
    const QString longPath = QStringLiteral("/") + QString(299, QLatin1Char('x'));
    const struct Case {
        const char* name;
        std::function<void(TfrmVorgaben&)> enter;
        MsgType type;
        const char* message;
    } cases[] = {
        {"a fee that is no number", [this](TfrmVorgaben& f) { type(f.DBEdit19, QStringLiteral("abc")); },
         MsgType::Error, "'abc' ist kein Betrag in der Form 1.234,50 €."},
        {"a negative reservation period", [this](TfrmVorgaben& f) { type(f.DBEdit23, QStringLiteral("-1")); },
         MsgType::Warning, "„Reservierungszeit (Tage)“ muss zwischen 0 und 365 liegen."},
        {"a reservation of 10,000 days",
         [this](TfrmVorgaben& f) { type(f.DBEdit23, QStringLiteral("10000")); }, MsgType::Warning,
         "„Reservierungszeit (Tage)“ muss zwischen 0 und 365 liegen."},
        {"a path of 300 characters",
         [&](TfrmVorgaben& f) { f.reportEdit(QStringLiteral("rpMahnungen"))->setFileName(longPath); },
         MsgType::Warning, "Der Pfad für „Mahnungen“ ist länger als 255 Zeichen."},
        {"a report folder that does not exist",
         [](TfrmVorgaben& f) {
             f.reportEdit(QStringLiteral("rpBeleg"))->setFileName(QStringLiteral("/gibt/es/nicht/Beleg.vrx"));
         },
         MsgType::Warning, "Der Ordner „/gibt/es/nicht/“ für „Beleg für Ausleihe/Rückgabe“ existiert nicht."},
    };
    // Each case pairs a good change (8) with a bad one. OK is refused with the case's message, the
    // form stays open, and abbrechen then leaves both values unstored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        type(form().DBEdit1, QStringLiteral("8")); // a good change beside the bad one
        c.enter(form());
        dialogs().expectMessage(c.type, QString::fromUtf8(c.message));
        form().Button1->click();
        EXPECT_TRUE(form().isVisible());
        closeBy("abbrechen");
        EXPECT_EQ(row("MaxVudadov").toInt(), 5) << "nothing stored";
        EXPECT_EQ(row("reservierungszeit").toInt(), 0);
    }
}

TEST_F(SettingsFormTest, TheMediaTypesAndGroupsOpenModallyFromIt) {
    QStringList shown;
    for (CommandId id : {cmd::Medientypen, cmd::Benutzergruppen}) {
        commands().addForm(id, Modality::Modal, [&shown, id](CommandRegistry&) -> ui::Form* {
            auto* standIn = new StandInForm(id.name());
            standIn->onActivate = [standIn, &shown] {
                shown << standIn->objectName() +
                             (standIn->isShownModally() ? QStringLiteral(" modal") : QString());
                standIn->close();
            };
            return standIn;
        });
    }
    EXPECT_FALSE(form().btnBenutzergruppen->isVisible());
    open();
    EXPECT_TRUE(form().btnBenutzergruppen->isVisible());
    form().Button3->click();
    form().btnBenutzergruppen->click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("TfrmMedientyp modal"),
                                  QStringLiteral("TfrmBenutzergruppen modal")}));
    EXPECT_TRUE(form().isVisible());
}

// A fresh registry shows that registerShellCommands itself adds the settings form and the groups
// command.
TEST_F(SettingsFormTest, TheShellRegistersTheSettingsAndTheGroups) {
    CommandRegistry registry(dm());
    registerShellCommands(registry);
    EXPECT_NE(registry.form<TfrmVorgaben>(cmd::Vorgaben), nullptr);
    EXPECT_TRUE(registry.isRegistered(cmd::Benutzergruppen));
}

} // namespace
} // namespace kolvu::test
