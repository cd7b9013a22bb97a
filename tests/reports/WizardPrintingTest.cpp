// The print wizard's own printouts on the small library: the flag list, the
// replacement letters' addressees, the dunning letters' selection and order,
// the class slips and the single slip, also as the desk prints it.

#include "tests/reports/ReportFixture.h"

#include "circulation/CirculationCommands.h"
#include "circulation/TfrmAusleihen.h"
#include "commands/CommandIds.h"
#include "common/dialogs/TMenuButton.h"
#include "data/TdmVudadov.h"
#include "platform/ui/ScanEdit.h"

#include <QPushButton>
#include <QTest>

namespace kolvu::test {
namespace {

// Adds three helpers to ReportTest: they write the flag captions, pair each printed reader with
// the copy's title from the last run, and create copies that carry a given flags value.
class WizardPrintingTest : public ReportTest {
protected:
    // Writes names[i] into column FlagName(i+1), so the first name goes to FlagName1; columns past
    // names.size() keep their value, and an empty list changes nothing.
    void setFlagNames(const QStringList& names) {
        for (int i = 0; i < names.size(); ++i) {
            // The UPDATE has no WHERE, so every row of vorgaben gets the caption.
            exec(QStringLiteral("UPDATE vorgaben SET FlagName%1 = :name").arg(i + 1),
                 {{QStringLiteral("name"), names[i]}});
        }
    }
    // "Surname: Titel" of each row of the last run.
    QStringList readersAndTitles() {
        const QStringList names = column(QStringLiteral("Name"));
        const QStringList titles = this->titles();
        QStringList rows;
        // Stops at the shorter of the two columns, so a surplus name or title is dropped rather
        // than read out of range.
        for (int i = 0; i < names.size() && i < titles.size(); ++i) {
            rows << names[i] + QStringLiteral(": ") + titles[i];
        }
        return rows;
    }
    // Stores flags as a raw number, and the tests read it bit by bit: flag n is 2^(n-1), so 8 is
    // flag 4 and 5 carries flags 1 and 3.
    int addFlaggedCopy(const QString& titel, int flags) {
        const int id = addCopy({titel});
        exec(QStringLiteral("UPDATE buch SET flags = :f WHERE Id = :k"),
             {{QStringLiteral("f"), flags}, {QStringLiteral("k"), id}});
        return id;
    }
};

TEST_F(WizardPrintingTest, TheFlagListLeavesOutUnusedFlags) {
    struct Case {
        const char* what;
        QStringList names; // FlagName1 ... (the rest as the new settings row has them)
        std::vector<FlagChoice> expected;
    };
    // Each case gives the captions and the flags expected back. Empty captions drop out, and so
    // does any caption whose first eleven characters are "freies feld" in any case, even "Freies
    // Feldweg". "Frei" and "Ein freies Feld" stay. Each flag keeps its column number.
    const Case cases[] = {
        {"a new settings row", {}, {}},
        {"empty and \"FREIES FELD\" captions",
         {QStringLiteral("beschädigt"), QString(), QStringLiteral("FREIES FELD 3"),
          QStringLiteral("verloren"), QString(), QString(), QString(), QString()},
         {{1, QStringLiteral("beschädigt")}, {4, QStringLiteral("verloren")}}},
        {"\"freies feld\" in any case, only as the first eleven characters",
         {QStringLiteral("freies feld"), QStringLiteral("Freies Feldweg"), QStringLiteral("Frei"),
          QStringLiteral("Ein freies Feld"), QString(), QString(), QString(),
          QStringLiteral("fReIeS fElD 8")},
         {{3, QStringLiteral("Frei")}, {4, QStringLiteral("Ein freies Feld")}}},
        {"all eight",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")},
         {{1, QStringLiteral("a")},
          {2, QStringLiteral("b")},
          {3, QStringLiteral("c")},
          {4, QStringLiteral("d")},
          {5, QStringLiteral("e")},
          {6, QStringLiteral("f")},
          {7, QStringLiteral("g")},
          {8, QStringLiteral("h")}}},
    };
    // There is no restart between cases, so order matters: the empty case must come first, because
    // setFlagNames writes only the names it gets, and the later cases list all eight so nothing
    // carries over.
    startLibrary();
    for (const Case& c : cases) {
        setFlagNames(c.names);
        const std::vector<FlagChoice> flags = namedFlags(dm());
        // Asserts on the size before the loop, so c.expected[i] stays in range.
        ASSERT_EQ(flags.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < flags.size(); ++i) {
            EXPECT_EQ(flags[i].number, c.expected[i].number) << c.what;
            EXPECT_EQ(flags[i].caption, c.expected[i].caption) << c.what;
        }
    }
}

TEST_F(WizardPrintingTest, ReplacementLettersGoToTheReaderWhoReturnedTheCopyLast) {
    const int xaver = addFlaggedCopy(QStringLiteral("Xaver"), 1);
    const int yakari = addFlaggedCopy(QStringLiteral("Yakari"), 1);
    const int wunder = addFlaggedCopy(QStringLiteral("Wunder"), 1);
    const int ufo = addFlaggedCopy(QStringLiteral("Ufo"), 1);
    const int vampir = addFlaggedCopy(QStringLiteral("Vampir"), 1);
    const int zebra = addFlaggedCopy(QStringLiteral("Zebra"), 5);
    const int quak = addFlaggedCopy(QStringLiteral("Quak"), 8);
    const QString loan = QStringLiteral("Ausleihe");
    const QString back = QStringLiteral("Rückgabe");
    // Xaver: returned by Anna, then lent to and returned by Ben.
    log(QDate(2024, 1, 8), loan, m_anna, xaver);
    log(QDate(2024, 1, 15), back, m_anna, xaver);
    log(QDate(2024, 1, 16), loan, m_ben, xaver);
    log(QDate(2024, 2, 1), back, m_ben, xaver);
    // Yakari: returned by Anna and lent to Cem on the same day.
    log(QDate(2024, 2, 5), back, m_anna, yakari);
    // A loan on the same day as a return does not count as a return, so Yakari stays Anna's
    // (Äbert).
    log(QDate(2024, 2, 5), loan, m_cem, yakari);
    // Wunder: two returns on its last day; the later written one counts.
    log(QDate(2024, 2, 7), back, m_anna, wunder);
    // Both returns share one date, and the expected row is Çelik's, the one logged second.
    log(QDate(2024, 2, 7), back, m_cem, wunder);
    // Ufo: a return under another language's word is no return.
    log(QDate(2024, 1, 3), back, m_ben, ufo);
    // Only the German word counts, so Ufo falls back to Ben's return of 03.01.2024.
    log(QDate(2024, 2, 9), QStringLiteral("Return"), m_anna, ufo);
    // Vampir: lent, never returned.
    log(QDate(2024, 2, 1), loan, m_dora, vampir);
    // Zebra carries flags 1 and 3: it is neither's.
    log(QDate(2024, 2, 1), back, m_dora, zebra);
    log(QDate(2024, 2, 2), back, m_dora, quak);
    // Started only after the log rows exist, so the library sees the whole history.
    startLibrary();

    // Of the six copies with bit 1, Vampir drops out for want of a return, and Zebra drops out
    // because its flags are 5, not exactly 1.
    ASSERT_TRUE(letters().PrintErsatz(nullptr, OutputMode::Print, {1, QStringLiteral("beschädigt")}));
    // Rows sort by surname and then by title, with Äbert before Becker and Çelik after it.
    EXPECT_EQ(readersAndTitles(),
              (QStringList{QStringLiteral("Äbert: Yakari"), QStringLiteral("Becker: Ufo"),
                           QStringLiteral("Becker: Xaver"), QStringLiteral("Çelik: Wunder")}));
    // Each date is that of the return that was counted, in dd.MM.yyyy, in the same order as the
    // rows.
    EXPECT_EQ(column(QStringLiteral("Protokolldatum")),
              (QStringList{QStringLiteral("05.02.2024"), QStringLiteral("03.01.2024"),
                           QStringLiteral("01.02.2024"), QStringLiteral("07.02.2024")}));
    EXPECT_EQ(runner().templateFile().fileName, QStringLiteral("Ersatz.vrx"));
    EXPECT_EQ(runner().variables().value(QStringLiteral("Kennzeichen")).toString(),
              QStringLiteral("beschädigt"));
    // Four rows, but Becker's two copies share one letter: 3 pages.
    EXPECT_EQ(runner().lastModel().pageCount(), 3) << "one letter per reader";

    ASSERT_TRUE(letters().PrintErsatz(nullptr, OutputMode::Print, {3, QStringLiteral("verschmutzt")}));
    EXPECT_EQ(readersAndTitles(), QStringList()) << "flags 5 is not flag 3 alone";
    // Flag 4 matches the value 8 that Quak carries.
    ASSERT_TRUE(letters().PrintErsatz(nullptr, OutputMode::Print, {4, QStringLiteral("verloren")}));
    EXPECT_EQ(readersAndTitles(), QStringList{QStringLiteral("Dorn: Quak")});
}

TEST_F(WizardPrintingTest, DunningLettersChooseTheirCopiesAndOrderByNameOrClass) {
    const int zoe = addReader({QStringLiteral("Zander"), QStringLiteral("Zoe"), QStringLiteral("2c")});
    addCopy({QStringLiteral("Pippi"), {}, {}, 0, 2, QStringLiteral("F"), zoe, QDate(2024, 2, 10)});
    const int alt = addCopy(
        {QStringLiteral("Rechenbuch alt"), {}, {}, 0, 2, QStringLiteral("F"), m_dora, QDate(2024, 2, 1)});
    // IstSchulbuch becomes NULL here. The first case below still lists Dorn's copy without school
    // books, so a NULL mark counts as no school book.
    exec(QStringLiteral("UPDATE buch SET IstSchulbuch = NULL WHERE Id = :k"), {{QStringLiteral("k"), alt}});
    startLibrary();
    const QString momo = QStringLiteral("Äbert: Momo");
    const QString hobbit = QStringLiteral("Becker: Der kleine Hobbit \"illustriert\"");
    const QString mathe = QStringLiteral("Becker: Mathematik 3");
    const QString ohneTyp = QStringLiteral("Çelik: Ohne Typzeile");
    const QString cd = QStringLiteral("Çelik: Lieder für Kinder");
    const QString dorn = QStringLiteral("Dorn: Rechenbuch alt");
    const QString dvd = QStringLiteral("Lehmann: Die Sendung mit der Maus");
    const QString pippi = QStringLiteral("Zander: Pippi");
    struct Case {
        const char* what;
        const char* before;
        bool alsoSchoolBooks;
        DunningOrder order;
        QStringList expected;
        int letters;
    };
    // With school books added, Mathematik 3 and the DVD join the list. The page counts follow the
    // readers, not the rows: Çelik's two copies make one letter. In the last case the date is
    // strict: Pippi, lent on 10.02.2024, is left out, while Dorn's copy of 01.02 stays.
    const Case cases[] = {
        {"by name, no school books (an empty mark is none)",
         "16.03.2024",
         false,
         DunningOrder::Name,
         {momo, hobbit, ohneTyp, cd, dorn, pippi},
         5},
        {"by class and name",
         "16.03.2024",
         false,
         DunningOrder::KlasseName,
         {pippi, momo, hobbit, ohneTyp, cd, dorn},
         5},
        {"with school books",
         "16.03.2024",
         true,
         DunningOrder::Name,
         {momo, hobbit, mathe, ohneTyp, cd, dorn, dvd, pippi},
         6},
        {"lent before the date only", "10.02.2024", true, DunningOrder::KlasseName, {ohneTyp, dorn}, 2},
    };
    for (const Case& c : cases) {
        // Cleared each round so that only this run's output is looked at.
        frontEnd().shown.clear();
        ASSERT_TRUE(letters().Printmahnungen(nullptr, QLatin1String(c.before), OutputMode::Print,
                                             c.alsoSchoolBooks, c.order))
            << c.what;
        EXPECT_EQ(readersAndTitles(), c.expected) << c.what;
        EXPECT_EQ(runner().lastModel().pageCount(), c.letters) << c.what << ": a new page per reader";
    }
    // After the loop the runner holds the last case's run, hence "vor" is 10.02.2024.
    EXPECT_EQ(runner().templateFile().fileName, QStringLiteral("Mahnungen.vrx"));
    const QVariantMap variables = runner().variables();
    EXPECT_EQ(variables.value(QStringLiteral("vor")), QVariant(QStringLiteral("10.02.2024")));
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("geb_tag")).toDouble(), 0.10);
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("geb_woche")).toDouble(), 0.50);
    EXPECT_EQ(variables.value(QStringLiteral("gebuehr")), QVariant(false)) << "a new library charges no fees";
    // With fees off, no euro sign may appear anywhere in the printout, even though the rates are
    // still passed.
    EXPECT_FALSE(allTexts().join(u' ').contains(QStringLiteral("€")));

    // The expectation has to be registered before the call that raises the warning.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("\"30.02.2024\" ist kein gültiges Datum."));
    frontEnd().shown.clear();
    EXPECT_FALSE(letters().Printmahnungen(nullptr, QStringLiteral("30.02.2024"), OutputMode::Print, false,
                                          DunningOrder::Name));
    // An invalid date is rejected before anything reaches the front end.
    EXPECT_TRUE(frontEnd().shown.isEmpty());
}

TEST_F(WizardPrintingTest, ClassSlipsHoldTheClassesSchoolBooksOrSayThereAreNone) {
    // Lesebuch is lent to Anna with a NULL school-book mark, and the class slip for 3a is still
    // expected to list it beside Ben's Mathematik 3.
    const int lesebuch =
        addCopy({QStringLiteral("Lesebuch"), {}, {}, 0, 2, QStringLiteral("F"), m_anna, QDate(2024, 3, 1)});
    exec(QStringLiteral("UPDATE buch SET IstSchulbuch = NULL WHERE Id = :k"),
         {{QStringLiteral("k"), lesebuch}});
    startLibrary();
    ASSERT_TRUE(letters().PrintLeihschein_Klasse(nullptr, QStringLiteral("3a"), OutputMode::Print));
    EXPECT_EQ(readersAndTitles(),
              (QStringList{QStringLiteral("Äbert: Lesebuch"), QStringLiteral("Becker: Mathematik 3")}));
    // Reader names come as "Surname,Firstname" with no space.
    EXPECT_EQ(column(QStringLiteral("Lesername")),
              (QStringList{QStringLiteral("Äbert,Anna"), QStringLiteral("Becker,Ben")}));
    EXPECT_EQ(column(QStringLiteral("Anzahl")), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(runner().templateFile().fileName, QStringLiteral("Lernmittel-Leihschein_klasse.vrx"));
    EXPECT_EQ(runner().lastModel().pageCount(), 2) << "a slip per reader";

    // Print and Export must both end in the same information box, with nothing shown and the print
    // query closed.
    for (OutputMode mode : {OutputMode::Print, OutputMode::Export}) {
        frontEnd().shown.clear();
        // An exact match, including the \r\n line breaks around the class.
        dialogs().expectExactMessage(
            MsgType::Information, QStringLiteral("Für die Klasse \r\n>> 9z <<\r\nwurden keine ausgeliehenen "
                                                 "Schulbücher gefunden."));
        EXPECT_FALSE(letters().PrintLeihschein_Klasse(nullptr, QStringLiteral("9z"), mode));
        EXPECT_TRUE(frontEnd().shown.isEmpty());
        EXPECT_FALSE(dm().qryDrucken.active());
    }
}

TEST_F(WizardPrintingTest, TheSlipOfAReaderWithoutSchoolBooksNamesThatReader) {
    startLibrary();
    // Vorschau mode shows up in the front end as kind "preview".
    ASSERT_TRUE(letters().PrintLeihschein(nullptr, m_ben, OutputMode::Vorschau));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Mathematik 3")});
    EXPECT_EQ(runner().templateFile().fileName, QStringLiteral("Lernmittel-Leihschein.vrx"));
    EXPECT_EQ(frontEnd().shown.value(0).kind, QStringLiteral("preview"));

    // The readers' table stands on someone else: the message still names Cem.
    dm().tblKind.open();
    dm().tblKind.first();
    frontEnd().shown.clear();
    dialogs().expectExactMessage(
        MsgType::Information,
        QStringLiteral("Es wurden keine Schulbücher für den Schüler \r\n>> Cem Çelik <<\r\ngefunden."));
    EXPECT_FALSE(letters().PrintLeihschein(nullptr, m_cem, OutputMode::Print));
    EXPECT_TRUE(frontEnd().shown.isEmpty());
}

TEST_F(WizardPrintingTest, TheDesksSlipButtonPrintsTheCurrentReadersSlip) {
    startLibrary();
    // The commands have to be registered before the desk form can be looked up by its id.
    registerCirculationCommands(commands());
    auto* desk = commands().form<TfrmAusleihen>(cmd::Ausleihe);
    ASSERT_NE(desk, nullptr);
    // The lending mode is set before the command opens the desk.
    dm().LeihModus = TLeihModus::Ausleihe;
    commands().run(cmd::Ausleihe);
    // Waits up to 5000 ms until the form is visible and its slip button enabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk->isVisible() && desk->MenuButton1->isEnabled(); }, 5000));
    struct Case {
        const char* code;
        bool printed;
        const char* message;
    };
    // The first card is expected to select Ben, who has a school book; the second selects Cem, who
    // has none, and gets only the box.
    const Case cases[] = {
        {"2000000000022", true, nullptr},
        {"2000000000039", false,
         "Es wurden keine Schulbücher für den Schüler \r\n>> Cem Çelik <<\r\ngefunden."},
    };
    for (const Case& c : cases) {
        frontEnd().shown.clear();
        QTest::keyClicks(desk->edBarcodeKind, QLatin1String(c.code));
        // Return ends the scan, so the desk takes the typed card as the current reader.
        QTest::keyClick(desk->edBarcodeKind, Qt::Key_Return);
        // The box is expected before the click that raises it.
        if (c.message) {
            dialogs().expectExactMessage(MsgType::Information, QString::fromUtf8(c.message));
        }
        desk->MenuButton1->MainButton->click();
        // An ASSERT, so shown[0] below exists whenever printed is true.
        ASSERT_EQ(frontEnd().shown.size(), c.printed ? 1 : 0) << c.code;
        if (c.printed) {
            EXPECT_EQ(frontEnd().shown[0].kind, QStringLiteral("print"));
            EXPECT_EQ(frontEnd().shown[0].title, QStringLiteral("Lernmittel-Leihschein.vrx"));
            EXPECT_TRUE(allTexts().contains(QStringLiteral("Ben Becker")));
        }
    }
    // Closed at the end so the form does not outlive the test.
    desk->close();
}

} // namespace
} // namespace kolvu::test
