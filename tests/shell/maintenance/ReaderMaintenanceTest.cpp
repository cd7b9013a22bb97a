/*
 * Tests the reader maintenance commands checkReaderBarcodes and changeSchoolYear against rows
 * seeded in the kind table. The helpers make readers with a given Barcode or Klasse, storing an
 * empty string as NULL, and set MaxKlasse in vorgaben. changeYear passes a password prompt that
 * never gives a password. Each test registers the boxes it expects with their answers, then reads
 * columns back to check the changes or, after a refusal, that nothing changed.
 */
#include "common/StringTable.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

namespace kolvu::test {
namespace {

class ReaderMaintenanceTest : public MaintenanceTest {
protected:
    // An empty code is stored as NULL rather than an empty string, so that case is a reader
    // without any card.
    int withCode(const QString& name, const QString& code, const QString& aktiv = QStringLiteral("T")) {
        return reader({{QStringLiteral("Name"), name},
                       {QStringLiteral("Barcode"), code.isEmpty() ? QVariant() : QVariant(code)},
                       {QStringLiteral("aktiv"), aktiv}});
    }
    int inClass(const QString& name, const QString& klasse, const QString& aktiv = QStringLiteral("T")) {
        return reader({{QStringLiteral("Name"), name},
                       {QStringLiteral("Klasse"), klasse.isEmpty() ? QVariant() : QVariant(klasse)},
                       {QStringLiteral("aktiv"), aktiv}});
    }
    void setMaxKlasse(const QString& value) {
        exec(QStringLiteral("UPDATE vorgaben SET MaxKlasse = :m"),
             {{QStringLiteral("m"), value.isEmpty() ? QVariant() : QVariant(value)}});
    }
    // The password prompt answers with an empty optional each time it is called.
    std::optional<SchoolYearResult> changeYear() {
        return changeSchoolYear(dm(), progress, [] { return std::optional<QString>(); });
    }
    // The summary the run shows: four lines joined by CR LF, the last three ending in the number
    // of readers, readers with a class, and readers leaving.
    static QString resultText(int readers, int withClass, int leaving) {
        const QString br = QStringLiteral("\r\n");
        return S(64657) + br + S(64658) + QString::number(readers) + br + S(64659) +
               QString::number(withClass) + br + S(64660) + QString::number(leaving);
    }
};

TEST_F(ReaderMaintenanceTest, EveryActiveReaderEndsWithAValidCardCode) {
    struct Case {
        const char* code;
        const char* aktiv;
        const char* after; // "" : a new code is expected
        const char* marked;
    };
    const Case cases[] = {
        {"200000200001", "T", "2000002000013", "T"}, // check digit appended
        {" 200000200002 ", "T", "2000002000020", "T"},
        {"2000002000037", "T", "2000002000037", "F"}, // 13 digits: untouched
        {"200000200004", "F", "200000200004", "F"},   // inactive: untouched
        {"20000020000x", "T", "20000020000x", "F"},   // not a number: left and named
        {"", "T", "", "T"},
    };
    // An inactive reader holds the highest card: a new code never repeats it.
    withCode(QStringLiteral("Alt"), QStringLiteral("2000009999998"), QStringLiteral("F"));
    QList<int> ids;
    // Each reader's Name is its starting code, so the protocol check can find the untouched reader
    // by its code.
    for (const Case& c : cases) {
        ids.append(
            withCode(QString::fromUtf8(c.code), QString::fromUtf8(c.code), QString::fromUtf8(c.aktiv)));
    }
    // A search left in the readers form hides nobody from the check.
    dm().SetzeFilter(dm().tblKind, QStringLiteral("2000002000037"), false);
    // Three readers change: the two 12-digit codes, trimmed and given a check digit, and the
    // reader without a code. Each changed reader is marked T and the others F.
    dialogs().expectExactMessage(MsgType::Information, S(64685, QStringLiteral("3")));
    const std::optional<int> changed = checkReaderBarcodes(dm(), progress);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, 3);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString after = column(QStringLiteral("kind"), ids[i], QStringLiteral("Barcode"));
        if (*cases[i].after) {
            EXPECT_EQ(after, QString::fromUtf8(cases[i].after)) << cases[i].code;
        } else {
            // A new code has 13 digits, differs from the inactive reader's highest card, and no
            // other reader holds it.
            EXPECT_EQ(after.size(), 13);
            EXPECT_NE(after, QStringLiteral("2000009999998"));
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Barcode = :b"),
                            {{QStringLiteral("b"), after}})
                          .toInt(),
                      1);
        }
        EXPECT_EQ(column(QStringLiteral("kind"), ids[i], QStringLiteral("Markiert")),
                  QString::fromUtf8(cases[i].marked))
            << cases[i].code;
    }
    // The reader left as it was is named in the protocol, which is opened.
    EXPECT_TRUE(dm().ProtokollListe.join(u'\n').contains(QStringLiteral("20000020000x")));
    EXPECT_EQ(openedFiles(), 1);
    // The progress is started once with maximum 3 and ends at 0.
    EXPECT_EQ(progress.maxima, QList<int>{3});
    EXPECT_EQ(progress.position, 0);
}

TEST_F(ReaderMaintenanceTest, MarkedReadersAreAskedAboutAndCancelStops) {
    const int marked = reader({{QStringLiteral("Name"), QStringLiteral("M")},
                               {QStringLiteral("Barcode"), QStringLiteral("2000002000037")},
                               {QStringLiteral("Markiert"), QStringLiteral("T")}});
    const int empty = withCode(QStringLiteral("Leer"), QString());
    // Cancel at the question about marked readers stops before any change; the reader without a
    // code keeps NULL.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64684), Cancel);
    EXPECT_FALSE(checkReaderBarcodes(dm(), progress));
    EXPECT_EQ(column(QStringLiteral("kind"), empty, QStringLiteral("Barcode")), QString());

    // After Yes the reader marked before ends with F, and the reader that was given a code ends
    // with T.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64684), Yes);
    dialogs().expectExactMessage(MsgType::Information, S(64685, QStringLiteral("1")));
    EXPECT_EQ(checkReaderBarcodes(dm(), progress), 1);
    EXPECT_EQ(column(QStringLiteral("kind"), marked, QStringLiteral("Markiert")), QStringLiteral("F"));
    EXPECT_EQ(column(QStringLiteral("kind"), empty, QStringLiteral("Markiert")), QStringLiteral("T"));

    // After No nothing is left to change. The run reports that, returns 0 and leaves the earlier
    // mark T in place.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64684), No);
    dialogs().expectExactMessage(MsgType::Information, S(64686));
    EXPECT_EQ(checkReaderBarcodes(dm(), progress), 0);
    EXPECT_EQ(column(QStringLiteral("kind"), empty, QStringLiteral("Markiert")), QStringLiteral("T"));
}

TEST_F(ReaderMaintenanceTest, TheSchoolYearChangePromotesEveryReaderAndRetiresTheLeaving) {
    struct Case {
        const char* before;
        const char* after;
        const char* aktivAfter;
    };
    const Case cases[] = {
        {"4a", "5a", "F"},  {"3b", "4b", "T"},   {"L", "L", "T"}, {"", "", "T"},
        {"09", "010", "F"}, {"10b", "11b", "F"}, {"1", "2", "T"}, {" 2c ", "3c", "T"},
    };
    // With MaxKlasse 4 a reader whose class number rises above 4 is made inactive: 4a becomes 5a
    // and leaves, while 3b becomes 4b and stays. L and the empty class stay as they are, and
    // surrounding spaces are dropped.
    setMaxKlasse(QStringLiteral("4"));
    QList<int> ids;
    for (const Case& c : cases) {
        ids.append(inClass(QString::fromUtf8(c.before), QString::fromUtf8(c.before)));
    }
    // Readers who left in earlier years move up as well, counted with the others and as leaving.
    const int retired = inClass(QStringLiteral("Ehemalig"), QStringLiteral("7a"), QStringLiteral("F"));
    // The copy lent to the 4a reader is what puts that leaving reader into the protocol.
    copy({{QStringLiteral("Titel"), QStringLiteral("Noch ausgeliehen")},
          {QStringLiteral("Kind_id"), ids[0]},
          {QStringLiteral("Datum"), QStringLiteral("2024-03-01")}});
    dm().SetzeMarkiertFilter(dm().tblKind);

    dialogs().expectExactMessage(MsgType::Warning, S(64656), Yes);
    // Nine readers, eight with a class (every one but the empty class), and four leaving: 4a, 09,
    // 10b and the already inactive 7a.
    dialogs().expectExactMessage(MsgType::Information, resultText(9, 8, 4));
    const std::optional<SchoolYearResult> result = changeYear();
    ASSERT_TRUE(result);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(column(QStringLiteral("kind"), ids[i], QStringLiteral("Klasse")),
                  QString::fromUtf8(cases[i].after))
            << cases[i].before;
        EXPECT_EQ(column(QStringLiteral("kind"), ids[i], QStringLiteral("aktiv")),
                  QString::fromUtf8(cases[i].aktivAfter))
            << cases[i].before;
    }
    EXPECT_EQ(column(QStringLiteral("kind"), retired, QStringLiteral("Klasse")), QStringLiteral("8a"));
    EXPECT_EQ(column(QStringLiteral("kind"), retired, QStringLiteral("aktiv")), QStringLiteral("F"));
    // The leaving reader with a lent copy is named in the protocol.
    const QString protocol = dm().ProtokollListe.join(u'\n');
    EXPECT_TRUE(protocol.contains(QStringLiteral("(Klasse 4a) hat die Schule verlassen und noch 1 Buch")))
        << protocol.toStdString();
    // The 10b reader also leaves but holds no copy, so the protocol does not name it.
    EXPECT_FALSE(protocol.contains(QStringLiteral("Klasse 10b"))) << protocol.toStdString();
    EXPECT_EQ(openedFiles(), 1);
    // keineFragen is expected to be false again after the run.
    EXPECT_FALSE(dm().keineFragen);
    // The readers form's filter and marks are as before.
    EXPECT_TRUE(dm().tblKind.filtered());
    EXPECT_TRUE(dm().filterMarkiert());
}

TEST_F(ReaderMaintenanceTest, ASchoolYearChangeThatCannotChangeEveryoneChangesNobody) {
    setMaxKlasse(QStringLiteral("10"));
    const int first = inClass(QStringLiteral("Erste"), QStringLiteral("3a"));
    // A reader of a group with rights but without a user name is refused by the readers' rule.
    const int refused = reader({{QStringLiteral("Name"), QStringLiteral("Ohne Benutzername")},
                                {QStringLiteral("Klasse"), QStringLiteral("5b")},
                                {QStringLiteral("usergruppe"), 3}});
    dialogs().expectExactMessage(MsgType::Warning, S(64656), Yes);
    // One refused reader aborts the whole change: the first reader keeps 3a too, and the progress
    // ends at 0.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("kein Leser wurde geändert"));
    EXPECT_FALSE(changeYear());
    EXPECT_EQ(column(QStringLiteral("kind"), first, QStringLiteral("Klasse")), QStringLiteral("3a"));
    EXPECT_EQ(column(QStringLiteral("kind"), refused, QStringLiteral("Klasse")), QStringLiteral("5b"));
    EXPECT_FALSE(dm().keineFragen);
    EXPECT_EQ(progress.position, 0);

    // A class that would grow past ten characters is reported, and nobody changes.
    exec(QStringLiteral("UPDATE kind SET usergruppe = 4"));
    // Moving 99 up to 100 turns these ten characters into eleven.
    const int wide = inClass(QStringLiteral("Breit"), QStringLiteral("99abcdefgh"));
    dialogs().expectExactMessage(MsgType::Warning, S(64656), Yes);
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("99abcdefgh"));
    EXPECT_FALSE(changeYear());
    EXPECT_EQ(column(QStringLiteral("kind"), first, QStringLiteral("Klasse")), QStringLiteral("3a"));
    EXPECT_EQ(column(QStringLiteral("kind"), wide, QStringLiteral("Klasse")), QStringLiteral("99abcdefgh"));
}

TEST_F(ReaderMaintenanceTest, TheSchoolYearChangeNeedsItsSettingsAndItsPassword) {
    const int pupil = inClass(QStringLiteral("P"), QStringLiteral("13b"));
    // Without MaxKlasse the run warns after the question and stops.
    setMaxKlasse(QString());
    dialogs().expectExactMessage(MsgType::Warning, S(64656), Yes);
    dialogs().expectExactMessage(MsgType::Warning, S(64576));
    EXPECT_FALSE(changeYear());

    // A MaxKlasse of b4 is not a number and gives an error box.
    setMaxKlasse(QStringLiteral("b4"));
    dialogs().expectExactMessage(MsgType::Warning, S(64656), Yes);
    dialogs().expectMessage(MsgType::Error, QStringLiteral("keine Zahl"));
    EXPECT_FALSE(changeYear());

    dialogs().expectExactMessage(MsgType::Warning, S(64656), No);
    EXPECT_FALSE(changeYear());

    // With a stored password and nobody logged in, an information box is shown instead of the
    // question and the run stops; the user stays logged out.
    dm().Passwort = QStringLiteral("geheim-gespeichert");
    dm().Angemeldet = false;
    dialogs().expectExactMessage(MsgType::Information, S(64687));
    EXPECT_FALSE(changeYear());
    EXPECT_FALSE(dm().Angemeldet);

    // Without user administration the run is refused with a warning. Across all these runs the 13b
    // reader never changed.
    dm().UserAdminRecht = false;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(changeYear());
    EXPECT_EQ(column(QStringLiteral("kind"), pupil, QStringLiteral("Klasse")), QStringLiteral("13b"));
}

} // namespace
} // namespace kolvu::test
