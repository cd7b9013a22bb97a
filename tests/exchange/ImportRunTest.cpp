// The import runs: copies with authors, publishers and media types, readers,
// the protocol, lines that fail alone, cancelled and broken runs that leave
// nothing, and the data module's switches afterwards.

#include "exchange/import/ImportRun.h"

#include "common/StringTable.h"
#include "data/FieldChecks.h"
#include "exchange/import/ImportProtocol.h"
#include "exchange/import/ReaderCards.h"
#include "platform/db/Values.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/ImportFiles.h"
#include "tests/support/PriceTexts.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace kolvu::test {
namespace {

// Fixture files live in the directory given by the KOLVU_IMPORT_FIXTURES macro.
QString fixture(const char* name) {
    return QDir(QStringLiteral(KOLVU_IMPORT_FIXTURES)).filePath(QString::fromUtf8(name));
}

// The lines of the run's protocol file.
QStringList protocolOf(const ImportResult& result) {
    // EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning
    // void; a file that cannot be opened gives a failure and an empty list.
    QFile file(result.protocolFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << result.protocolFile.toStdString();
    // The protocol is read as UTF-8; a trailing newline leaves one empty last entry after the
    // split, which is dropped.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Records what a run reports: started holds the line count passed to start, seen each index passed
// to lineDone. onLine decides whether the run goes on; left unset it answers true, and a test that
// makes it return false cancels the run. The second lineDone argument is ignored.
class Progress : public ImportProgress {
public:
    std::function<bool(qint64 index)> onLine;
    QList<qint64> seen;
    qint64 started = -1;
    void start(qint64 lines) override { started = lines; }
    bool lineDone(qint64 index, qint64) override {
        seen << index;
        return onLine ? onLine(index) : true;
    }
};

class ImportRunTest : public DataModuleTest {
protected:
    void SetUp() override {
        // Each test starts with one author and one publisher in the catalogue and with the
        // settings row changed before the data module is started.
        DataModuleTest::SetUp();
        m_ende = insert(QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES ('Ende', 'Michael')"));
        m_thienemann = insert(
            QStringLiteral("INSERT INTO verlag (Name, Plz, Ort) VALUES ('Thienemann', 70178, 'Stuttgart')"));
        exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F', InvNrAuto = 'T'"));
        startedDataModule();
        // All rights on, so runs may write; two tests switch them off to see every line refused.
        dm().SetAllRights(true);
    }

    qint64 insert(const QString& statement) {
        exec(statement);
        // Returns the id of the row the statement just added.
        return sql().lastInsertId();
    }
    // The copies already there for the book fixture.
    void addStock() {
        // Five copies already there; their PMark values, NULL, 'T', NULL, NULL and a lower-case
        // 'f', are what the book test looks at after the run, where 250, 100 and 101 end up 'T'
        // and 102 and 103 'F'.
        exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer, Barcode, PMark, Medientyp) VALUES "
                            "('Die unendliche Geschichte', 250, '9783522128001', NULL, 2), "
                            "('Alt', 100, '4000000000001', 'T', 2), "
                            "('Gleich', 101, NULL, NULL, 2), ('Ohne Marke', 102, NULL, NULL, 2), "
                            "('Klein', 103, NULL, 'f', 2)"));
        exec(QStringLiteral("UPDATE buch SET ISBN = '3-551-55167-7' WHERE Titel = 'Gleich'"));
        // The rows went in through plain SQL, so the module's copy table is refreshed before any
        // run.
        dm().tblBuch.refresh();
    }

    // The plan of a file read as the window reads it, with the groups and the mapping.
    ImportPlan plan(const QString& path, std::initializer_list<ImportGroup> groups,
                    std::initializer_list<std::pair<int, int>> mapping, bool firstLine = false) {
        // A fresh model per plan, with the separator and the first-line switch set before the file
        // is read; firstLine defaults to false, so the header line is not imported.
        ImportModel model;
        model.setSeparatorText(QStringLiteral(";"));
        model.setFirstLineIncluded(firstLine);
        model.readFile(path);
        // Groups go in before the mapping, since a target of a list that is off cannot be chosen.
        for (ImportGroup group : groups) {
            model.setGroupChecked(group, true);
        }
        // Each pair is a target and a column index; the target is selected before the column is
        // mapped to it.
        for (const auto& [targetIndex, column] : mapping) {
            model.selectTarget(targetIndex);
            model.mapColumn(column);
        }
        return model.plan();
    }
    ImportPlan bookPlan(const QString& path) {
        // Eleven targets map to columns 0 to 10 in order, across the author, publisher and book
        // groups.
        return plan(path, {ImportGroup::Autor, ImportGroup::Verlag, ImportGroup::Buch},
                    {{target::AutorName, 0},
                     {target::AutorVorname, 1},
                     {target::VerlagName, 2},
                     {target::VerlagPlz, 3},
                     {target::VerlagOrt, 4},
                     {target::BuchInventarnr, 5},
                     {target::BuchBarcode, 6},
                     {target::BuchTitel, 7},
                     {target::BuchIsbn, 8},
                     {target::BuchMedientyp, 9},
                     {target::BuchPreis, 10}});
    }
    // Title, inventory number and price, the file's header line not imported.
    ImportPlan pricePlan(const QString& path) {
        return plan(path, {ImportGroup::Buch},
                    {{target::BuchTitel, 0}, {target::BuchInventarnr, 1}, {target::BuchPreis, 2}});
    }
    ImportPlan readerPlan(const QString& path) {
        // Seven reader targets map to columns 0 to 6 in order; only the Kind group is ticked.
        return plan(path, {ImportGroup::Kind},
                    {{target::KindName, 0},
                     {target::KindVorname, 1},
                     {target::KindKlasse, 2},
                     {target::KindGeschlecht, 3},
                     {target::KindJahr, 4},
                     {target::KindPlz, 5},
                     {target::KindBarcode, 6}});
    }

    // Reads the first value of a COUNT query as a number.
    qint64 count(const QString& statement) { return value(statement).toLongLong(); }
    // Runs are expected to leave these data module switches off; tests call this after completed,
    // cancelled and broken runs alike.
    void expectSwitchesCleared() {
        EXPECT_FALSE(dm().keineFragen);
        EXPECT_FALSE(dm().ImportMode);
        EXPECT_FALSE(dm().answered(&TdmVudadov::ruleMessageKept));
    }

    qint64 m_ende = 0;
    qint64 m_thienemann = 0;
    // One Progress serves every run of a test, so seen keeps growing across runs; only the first
    // book test, which runs once, checks it.
    Progress m_progress;
};

TEST_F(ImportRunTest, CopiesWithTheirAuthorsPublishersAndMediaTypes) {
    addStock();
    // The author table is read before the run, so the later rowsRead check shows the run left it
    // unread rather than it never having been read.
    dm().tblAutor.readNow();
    const ImportResult result = runBookImport(dm(), bookPlan(fixture("books.csv")), m_progress);
    // The reason is printed only when the run did not complete.
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed) << result.reason.toStdString();
    // Five new copies, numbers 251, 300, 301, 302 and 304 below; the five stock copies count as
    // there already.
    EXPECT_EQ(result.added, 5);
    EXPECT_TRUE(dialogs().shown().isEmpty());

    // One expected copy; the joins below give '' where a copy has no author, publisher or type.
    struct Copy {
        const char* titel;
        const char* autor;  // name, "" for none
        const char* verlag; // name
        qint64 inventory;
        const char* medium; // TypS of the media type, "" for type 1
        double price;       // 0 for none
        const char* mark;
    };
    // The first five come from the file, the last five are the stock, whose marks the run is
    // expected to have set as listed.
    const Copy copies[] = {
        {"Momo", "Ende", "Carlsen", 251, "", 12.5, "F"},
        {"Ohne Autor", "", "Thienemann", 300, "CD", 0, "F"},
        {"Pippi Langstrumpf", "Lindgren", "Oetinger", 301, "BUCH", 9.99, "F"},
        {"Doppelter Barcode", "Ende", "Thienemann", 302, "", 0, "T"},
        {"Gleiche ISBN", "Ende", "Thienemann", 304, "", 0, "T"},
        {"Die unendliche Geschichte", "", "", 250, "BUCH", 0, "T"},
        {"Alt", "", "", 100, "BUCH", 0, "T"},
        {"Gleich", "", "", 101, "BUCH", 0, "T"},
        {"Ohne Marke", "", "", 102, "BUCH", 0, "F"},
        {"Klein", "", "", 103, "BUCH", 0, "F"},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.titel);
        // LEFT JOINs, so a copy without author, publisher or type still yields one row; the type
        // is compared in upper case.
        const db::SqlRows rows = sql().select(
            QStringLiteral(
                "SELECT COALESCE(a.Name, ''), COALESCE(v.Name, ''), b.Inventarnummer, "
                "COALESCE(UPPER(m.TypS), ''), COALESCE(b.preis, 0), b.PMark, b.Medientyp "
                "FROM buch b LEFT JOIN autor a ON a.Id = b.Autor_id "
                "LEFT JOIN verlag v ON v.Id = b.Verlag_id LEFT JOIN medientyp m ON m.ID = b.Medientyp "
                "WHERE b.Titel = :t"),
            QVariantMap{{QStringLiteral("t"), QString::fromUtf8(c.titel)}});
        // Exactly one copy per title, so a line written twice fails here.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.value(0, 0).toString(), QString::fromUtf8(c.autor));
        EXPECT_EQ(rows.value(0, 1).toString(), QString::fromUtf8(c.verlag));
        EXPECT_EQ(rows.value(0, 2).toLongLong(), c.inventory);
        EXPECT_EQ(rows.value(0, 3).toString(), QString::fromUtf8(c.medium));
        EXPECT_DOUBLE_EQ(rows.value(0, 4).toDouble(), c.price);
        EXPECT_EQ(rows.value(0, 5).toString(), QString::fromUtf8(c.mark));
    }
    // A line with no type gets type 1.
    EXPECT_EQ(value(QStringLiteral("SELECT Medientyp FROM buch WHERE Titel = 'Momo'")).toInt(), 1);
    // Titles of the fixture that the run is expected not to write.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel IN ('Schon da', 'Zu teuer')")), 0);
    // The author and publisher of the refused line went with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name = 'Neu'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag WHERE Name = 'Neuer Verlag'")), 0);
    // Lines naming the author inserted in SetUp use it instead of adding another.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name = 'Ende'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag WHERE Name = 'Irgendwer'")), 0);
    // A new publisher's postcode is stored when the file gives one and left NULL when not.
    EXPECT_TRUE(value(QStringLiteral("SELECT Plz FROM verlag WHERE Name = 'Oetinger'")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT Plz FROM verlag WHERE Name = 'Carlsen'")).toInt(), 22765);
    // The data module's tables show what was imported, read when next needed: a file of
    // millions of copies is not read back at the run's end.
    EXPECT_FALSE(dm().tblBuch.rowsRead());
    EXPECT_FALSE(dm().tblAutor.rowsRead());
    // Both are found nonetheless, so the rows read when next needed include the imported ones.
    EXPECT_TRUE(dm().tblAutor.locate(QStringLiteral("Name"), QStringLiteral("Lindgren")));
    EXPECT_TRUE(dm().tblBuch.locate(QStringLiteral("Titel"), QStringLiteral("Doppelter Barcode")));
    // locate left the current row on that copy, so fieldByName reads its mark.
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("PMark")).asString(), QStringLiteral("T"));
    // start got eight lines and lineDone was called once for each, indices from 0.
    EXPECT_EQ(m_progress.started, 8);
    EXPECT_EQ(m_progress.seen, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7}));
    expectSwitchesCleared();
}

TEST_F(ImportRunTest, TheBookProtocol) {
    addStock();
    const ImportResult result = runBookImport(dm(), bookPlan(fixture("books.csv")), m_progress);
    QFile golden(fixture("books-protocol.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(u'\n');
    // protocolOf dropped the last empty entry, so the newline is added back before comparing with
    // the whole stored text.
    EXPECT_EQ(protocolOf(result).join(u'\n') + u'\n', expected.join(u'\n'));

    const QString saved = tempPath(QStringLiteral("protokoll.txt"));
    QString error;
    // saveProtocol copies the run's protocol file to a chosen path; the copy must hold the same
    // text.
    ASSERT_TRUE(saveProtocol(result.protocolFile, saved, &error)) << error.toStdString();
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), expected.join(u'\n'));
}

TEST_F(ImportRunTest, TheRulesMessagesStandInTheProtocolBesideTheirLine) {
    // With automatic numbers off, a line without an inventory number meets the rule whose message
    // is S(64733).
    dm().SetInvNrAuto(false);
    const ImportResult result =
        runBookImport(dm(),
                      plan(writeImportFile("Titel;Inventarnr\nOhne Nummer;\nMit Nummer;7\n"),
                           {ImportGroup::Buch}, {{target::BuchTitel, 0}, {target::BuchInventarnr, 1}}),
                      m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_TRUE(protocolOf(result).contains(QStringLiteral("Zeile 2: ") +
                                            S(64733).replace(QStringLiteral("\n\r"), QStringLiteral(" "))));
    // The copy is still written, with inventory number 1.
    EXPECT_EQ(value(QStringLiteral("SELECT Inventarnummer FROM buch WHERE Titel = 'Ohne Nummer'")).toInt(),
              1);
}

TEST_F(ImportRunTest, WithoutAnyAuthorOrPublisherEveryCopyIsRefusedByTheRule) {
    // An empty catalogue, and the file has no author or publisher column.
    exec(QStringLiteral("DELETE FROM autor"));
    exec(QStringLiteral("DELETE FROM verlag"));
    const ImportResult result = runBookImport(
        dm(), plan(writeImportFile("Titel\nEins\nZwei\n"), {ImportGroup::Buch}, {{target::BuchTitel, 0}}),
        m_progress);
    const QStringList protocol = protocolOf(result);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // Each of the two lines gets its own error block.
    EXPECT_EQ(protocol.count(QStringLiteral("!!!Fehler!!!")), 2);
    // On one line, as every line of the protocol.
    EXPECT_TRUE(protocol.contains(singleLine(S(64705))));
    // Both lines were refused, so nothing is written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 0);
}

// Into a new library: whether the catalogue holds an author and a publisher is judged
// with the whole file in, so lines without a publisher pass at the top as further down.
TEST_F(ImportRunTest, TheOrderOfTheLinesDoesNotDecideTheAuthorAndPublisherRule) {
    const QByteArray header = "Autor;Verlag;Titel;Inventarnr\n";
    const QByteArray withoutPublisher = "Ende;;Momo;1\nEnde;;Jim Knopf;2\n;;Ohne alles;3\n";
    const QByteArray complete = "Lindgren;Oetinger;Pippi;4\n";
    // The same four targets for every file; only the lines after the header differ.
    const auto bookPlanOf = [&](const QByteArray& lines) {
        return plan(writeImportFile(header + lines),
                    {ImportGroup::Autor, ImportGroup::Verlag, ImportGroup::Buch},
                    {{target::AutorName, 0},
                     {target::VerlagName, 1},
                     {target::BuchTitel, 2},
                     {target::BuchInventarnr, 3}});
    };
    // Copies in inventory order, so row i holds number i + 1.
    const auto copies = [this] {
        return sql().select(
            QStringLiteral("SELECT b.Inventarnummer, COALESCE(a.Name, ''), COALESCE(v.Name, '') "
                           "FROM buch b LEFT JOIN autor a ON a.Id = b.Autor_id "
                           "LEFT JOIN verlag v ON v.Id = b.Verlag_id ORDER BY 1"));
    };
    struct Case {
        const char* name;
        QByteArray lines;
    };
    const Case cases[] = {
        {"without a publisher at the top", withoutPublisher + complete},
        {"without a publisher at the bottom", complete + withoutPublisher},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty catalogue, so only the file can bring an author or a
        // publisher.
        exec(QStringLiteral("DELETE FROM buch"));
        exec(QStringLiteral("DELETE FROM autor"));
        exec(QStringLiteral("DELETE FROM verlag"));
        const ImportPlan importPlan = bookPlanOf(c.lines);
        const ImportResult first = runBookImport(dm(), importPlan, m_progress);
        ASSERT_EQ(first.outcome, ImportResult::Outcome::Completed);
        // All four lines go in, the three without a publisher included, since the complete line
        // brings one and the rule is judged with the whole file in.
        EXPECT_EQ(first.added, 4);
        const QStringList protocol = protocolOf(first);
        EXPECT_TRUE(protocol.contains(QStringLiteral("Zeilen abgelehnt: 0")));
        EXPECT_FALSE(protocol.contains(singleLine(S(64705))));
        const db::SqlRows rows = copies();
        ASSERT_EQ(rows.size(), 4);
        // By inventory number: the first two have the author but no publisher, the third has
        // neither, the fourth has both.
        const char* const expected[][2] = {{"Ende", ""}, {"Ende", ""}, {"", ""}, {"Lindgren", "Oetinger"}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows.value(i, 0).toInt(), i + 1);
            EXPECT_EQ(rows.value(i, 1).toString(), QString::fromUtf8(expected[i][0])) << i;
            EXPECT_EQ(rows.value(i, 2).toString(), QString::fromUtf8(expected[i][1])) << i;
        }
        // A second run finds everything there and adds nothing.
        const ImportResult second = runBookImport(dm(), importPlan, m_progress);
        ASSERT_EQ(second.outcome, ImportResult::Outcome::Completed);
        EXPECT_EQ(second.added, 0);
        // All four are counted as already there.
        EXPECT_TRUE(protocolOf(second).contains(QStringLiteral("Bücher bereits vorhanden: 4")));
        EXPECT_EQ(copies().size(), 4);
    }

    // A file that brings no publisher at all: every copy is refused by the rule, and
    // the authors of those lines go with them.
    exec(QStringLiteral("DELETE FROM buch"));
    exec(QStringLiteral("DELETE FROM autor"));
    exec(QStringLiteral("DELETE FROM verlag"));
    // Only the three lines without a publisher, into an empty catalogue.
    const ImportResult refused = runBookImport(dm(), bookPlanOf(withoutPublisher), m_progress);
    ASSERT_EQ(refused.outcome, ImportResult::Outcome::Completed);
    EXPECT_EQ(refused.added, 0);
    const QStringList protocol = protocolOf(refused);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeilen abgelehnt: 3")));
    // One count line sums the three refusals under their shared message.
    EXPECT_TRUE(protocol.contains(QStringLiteral("   3 × ") + singleLine(S(64705))));
    EXPECT_EQ(protocol.count(QStringLiteral("!!!Fehler!!!")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 0);
    // SetUp's author was deleted above, so zero authors means the author written for these lines
    // was undone with them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor")), 0);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    expectSwitchesCleared();
}

TEST_F(ImportRunTest, BadLinesAreRefusedWholeAndNamed) {
    // Three hundred characters, past the 255 a title keeps.
    const QByteArray longTitle(300, 'T');
    const QString path = writeImportFile("Autor;Titel;Inventarnr\n"
                                         "Kurz;Zu wenig\n"
                                         "Lang;Zu viel;400;mehr\n"
                                         "\"Offen;Quote;401\n"
                                         "Gut;Gut;402\n"
                                         "Gut;Leeres Feld dahinter;403;\n"
                                         ";;\n"
                                         "Gut;" +
                                         longTitle + ";404\n");
    const ImportResult result =
        runBookImport(dm(),
                      plan(path, {ImportGroup::Autor, ImportGroup::Buch},
                           {{target::AutorName, 0}, {target::BuchTitel, 1}, {target::BuchInventarnr, 2}}),
                      m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    const QStringList expected[] = {
        {QStringLiteral("Fehler: zu wenige Spalten in Zeile -> Kurz;Zu wenig")},
        {QStringLiteral("Fehler: zu viele Spalten in Zeile -> Lang;Zu viel;400;mehr")},
        {QStringLiteral("Fehler: Anführungszeichen nicht geschlossen in Zeile -> \"Offen;Quote;401")},
        {QStringLiteral("Zeile 8: Buch.Titel auf 255 Zeichen gekürzt")},
    };
    // Each expected line must stand in the protocol as written; the refusals show the raw line
    // after the arrow.
    for (const QStringList& lines : expected) {
        EXPECT_TRUE(protocolOf(result).contains(lines.first())) << lines.first().toStdString();
    }
    // The authors of refused lines are not written either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name IN ('Kurz', 'Lang', '\"Offen')")),
              0);
    // Three copies: 402, 403 despite its empty trailing field, and 404 with the cut title.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT LENGTH(Titel) FROM buch WHERE Inventarnummer = 404")).toInt(),
              255);
    EXPECT_EQ(result.added, 3);
}

TEST_F(ImportRunTest, APriceAsACurrencyCellIsANumber) {
    QByteArray file = "Titel;Inventarnr;Preis\n";
    int number = 600;
    // Each price text gets a line whose title and inventory number share a running number from
    // 600, so the copy can be found by number.
    for (const PriceText& c : kPriceTexts) {
        file += QByteArray("Titel ") + QByteArray::number(number) + ';' + QByteArray::number(number) + ';' +
                c.text + '\n';
        ++number;
    }
    // An empty price at 599.
    file += "Ohne Preis;599;\n";
    // A file's prices are German whatever the program's language.
    const db::TextFormats saved = db::textFormats();
    db::setTextFormats(db::englishTextFormats());
    const ImportResult result = runBookImport(dm(), pricePlan(writeImportFile(file)), m_progress);
    // Restored before any ASSERT, which would return early and leave English formats in place for
    // later tests.
    db::setTextFormats(saved);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    const QString protocol = protocolOf(result).join(u'\n');
    number = 600;
    int refused = 0;
    for (const PriceText& c : kPriceTexts) {
        SCOPED_TRACE(c.text);
        const db::SqlRows rows =
            sql().select(QStringLiteral("SELECT preis FROM buch WHERE Inventarnummer = :i"),
                         QVariantMap{{QStringLiteral("i"), number++}});
        // A text that is an amount gives one copy with that price; one that is not gives no copy.
        ASSERT_EQ(rows.size(), c.amount ? 1 : 0);
        if (c.amount) {
            EXPECT_DOUBLE_EQ(rows.value(0, 0).toDouble(), *c.amount);
        } else {
            // The protocol names the price and why it is none.
            ++refused;
            // The refused price appears in single quotes together with its reason.
            EXPECT_TRUE(protocol.contains(QStringLiteral("'%1'").arg(QString::fromUtf8(c.text))));
            EXPECT_TRUE(protocol.contains(QString::fromUtf8(c.reason)));
        }
    }
    // An empty price stores NULL and does not refuse the line.
    EXPECT_TRUE(
        sql().selectValue(QStringLiteral("SELECT preis FROM buch WHERE Inventarnummer = 599")).isNull());
    // Only a price that is no amount refuses its line.
    EXPECT_EQ(protocol.count(QStringLiteral("!!!Fehler!!!")), refused);
}

TEST_F(ImportRunTest, AMediaTypeCutToItsWidthIsNotedLikeEveryCutField) {
    // The medium is cut to ten characters: Sachbuch Kinder and Sachbuch Kinderlexikon are longer,
    // CD is not.
    const ImportResult result = runBookImport(
        dm(),
        plan(writeImportFile(
                 "Titel;Inventarnr;Medium\nEins;700;Sachbuch Kinder\nZwei;701;Sachbuch Kinderlexikon\n"
                 "Drei;702;CD\nVier;703;Sachbuch Kinder\n"),
             {ImportGroup::Buch},
             {{target::BuchTitel, 0}, {target::BuchInventarnr, 1}, {target::BuchMedientyp, 2}}),
        m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    const QStringList protocol = protocolOf(result);
    for (const char* line :
         {"Zeile 2: Buch.Medientyp auf 10 Zeichen gekürzt", "Zeile 3: Buch.Medientyp auf 10 Zeichen gekürzt",
          "Zeile 5: Buch.Medientyp auf 10 Zeichen gekürzt"}) {
        EXPECT_TRUE(protocol.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_FALSE(protocol.contains(QStringLiteral("Zeile 4: Buch.Medientyp auf 10 Zeichen gekürzt")));
    // The two names that share their first ten characters are one type now, as said.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(DISTINCT Medientyp) FROM buch WHERE Inventarnummer IN (700, 701, 703)")),
              1);
    // The type's short name keeps the first ten characters, the space included, in upper case.
    EXPECT_EQ(value(QStringLiteral("SELECT m.TypS FROM buch b JOIN medientyp m ON m.ID = b.Medientyp "
                                   "WHERE b.Inventarnummer = 701"))
                  .toString(),
              QStringLiteral("SACHBUCH K"));
}

// Every refused line is named with its reason, however many share it; the counts stand at
// the head, a title with a line break in its list on one line.
TEST_F(ImportRunTest, TheProtocolNamesEveryRefusedLineAndCountsThemAtItsHead) {
    // The second record is quoted across a line break and has an empty price.
    QByteArray file = "Titel;Inventarnr;Preis\n\"Zwei\nZeilen\";800;\n";
    constexpr int kSameReason = 30;
    // Thirty lines with a fourth field, each refused for too many columns.
    for (int i = 0; i < kSameReason; ++i) {
        file += "Zu viel;" + QByteArray::number(900 + i) + ";1,00;mehr\n";
    }
    // Two lines share the price text abc and one has xyz.
    file += "Teuer;801;abc\nTeurer;802;abc\nAnders;803;xyz\n";
    const ImportResult result = runBookImport(dm(), pricePlan(writeImportFile(file)), m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    const QStringList protocol = protocolOf(result);
    // 34 records after the header: the two-line title, 30 four-field lines and three bad prices;
    // one copy goes in and 33 are refused. Price reasons carry their text, so abc and xyz count
    // apart.
    const QStringList head{
        QStringLiteral("Zeilen gelesen: 34"),
        QStringLiteral("Bücher importiert: 1"),
        QStringLiteral("Bücher bereits vorhanden: 0"),
        QStringLiteral("Autoren importiert: 0"),
        QStringLiteral("Verlage importiert: 0"),
        QStringLiteral("Zeilen abgelehnt: 33"),
        QStringLiteral("   30 × zu viele Spalten"),
        QStringLiteral("   2 × 'abc' ist kein Betrag in der Form 1.234,50 €."),
        QStringLiteral("   1 × 'xyz' ist kein Betrag in der Form 1.234,50 €."),
        QString(),
        QStringLiteral("Importspalten:"),
    };
    // The head starts after the protocol's first two lines.
    EXPECT_EQ(protocol.mid(2, head.size()), head);
    for (int i = 0; i < kSameReason; ++i) {
        const QString named =
            QStringLiteral("Fehler: zu viele Spalten in Zeile -> Zu viel;%1;1,00;mehr").arg(900 + i);
        // Each refused line is named once with its raw text.
        EXPECT_EQ(protocol.count(named), 1) << named.toStdString();
    }
    // No lines are summed up as further lines; all thirty are named.
    EXPECT_TRUE(protocol.filter(QStringLiteral("weitere Zeilen")).isEmpty());
    // Only the three price refusals get an error block; column-count refusals are single named
    // lines.
    EXPECT_EQ(protocol.count(QStringLiteral("!!!Fehler!!!")), 3);
    for (const int line : {33, 34, 35}) {
        EXPECT_EQ(protocol.count(QStringLiteral("Zeile %1 wurde nicht importiert.").arg(line)), 1) << line;
    }
    // The title's break becomes a space in the protocol, so no line begins with its second half.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Buch Zwei Zeilen, Inventarnr. 800, Barcode")));
    EXPECT_FALSE(protocol.contains(QStringLiteral("Zeilen, Inventarnr. 800, Barcode")));
    // The stored title keeps its break.
    EXPECT_EQ(value(QStringLiteral("SELECT Titel FROM buch WHERE Inventarnummer = 800")).toString(),
              QStringLiteral("Zwei\nZeilen"));
}

// However many different reasons a file brings, each is counted apart, in the order they came.
TEST_F(ImportRunTest, EveryReasonIsCountedApart) {
    QByteArray file = "Titel;Inventarnr;Preis\n";
    constexpr int kReasons = 150;
    for (int i = 0; i < kReasons; ++i) {
        // Each line brings a different bad price, Preis0 to Preis149, with inventory numbers from
        // 2000.
        file += "Titel;" + QByteArray::number(2000 + i) + ";Preis" + QByteArray::number(i) + '\n';
    }
    // One more Preis7 line, so that reason counts 2 and keeps the place it first took.
    file += "Titel;3000;Preis7\n";
    const ImportResult result = runBookImport(dm(), pricePlan(writeImportFile(file)), m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    const QStringList protocol = protocolOf(result);
    // 151 refused: the 150 lines plus the repeated Preis7.
    const qsizetype refused = protocol.indexOf(QStringLiteral("Zeilen abgelehnt: 151"));
    ASSERT_GT(refused, 0);
    // The reasons follow the count in the order they first came.
    for (int i = 0; i < kReasons; ++i) {
        EXPECT_EQ(protocol.value(refused + 1 + i),
                  QStringLiteral("   %1 × 'Preis%2' ist kein Betrag in der Form 1.234,50 €.")
                      .arg(i == 7 ? 2 : 1)
                      .arg(i));
    }
    // A blank line ends the list.
    EXPECT_EQ(protocol.value(refused + 1 + kReasons), QString());
    // Each of them is in the protocol with its line.
    EXPECT_EQ(protocol.count(QStringLiteral("!!!Fehler!!!")), kReasons + 1);
}

TEST_F(ImportRunTest, AFirstLineTooLongToReadIsNamedAndTheColumnsComeFromTheNext) {
    // 300 KiB, past the 256 KB a line may have.
    const QByteArray longLine(300 * 1024, 'x');
    const QString path = writeImportFile(longLine + "\nEins;1000\nZwei;1001\n");
    for (const bool firstLine : {false, true}) {
        SCOPED_TRACE(firstLine);
        exec(QStringLiteral("DELETE FROM buch"));
        const ImportPlan importPlan =
            plan(path, {ImportGroup::Buch}, {{target::BuchTitel, 0}, {target::BuchInventarnr, 1}}, firstLine);
        EXPECT_EQ(importPlan.columnCount, 1);
        EXPECT_EQ(importPlan.columnsFrom, 2);
        const ImportResult result = runBookImport(dm(), importPlan, m_progress);
        ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
        // With either setting the two data lines go in.
        EXPECT_EQ(result.added, 2);
        const QStringList protocol = protocolOf(result);
        EXPECT_TRUE(protocol.contains(QStringLiteral("Zeile 1 ist länger als 256 KB und wurde nicht gelesen; "
                                                     "die Spalten wurden aus Zeile 2 gezählt.")));
        const QString refusal =
            QStringLiteral("Fehler: Zeile 1 ist länger als 256 KB, nicht eingelesen -> ") +
            QString(500, u'x') + QChar(0x2026);
        // The long line is refused as a line, shown cut to 500 characters and an ellipsis, only
        // when the first line is to be imported.
        EXPECT_EQ(protocol.contains(refusal), firstLine);
        // It is not counted as a line with too many columns.
        EXPECT_FALSE(protocol.contains(QStringLiteral("   1 × zu viele Spalten")));
    }
}

TEST_F(ImportRunTest, TheRulesOfANewCopyHoldForEveryImportedCopy) {
    // Automatic numbers off, user 7, and the BUCH type deleted, so the run has to make it again.
    dm().SetInvNrAuto(false);
    dm().UserID = 7;
    exec(QStringLiteral("DELETE FROM medientyp WHERE UPPER(TypS) = 'BUCH'"));
    const QString path = writeImportFile("Titel;Inventarnr;Medium\nErster;;CD\nZweiter;;CD\nDritter;;CD\n");
    const ImportPlan importPlan =
        plan(path, {ImportGroup::Buch},
             {{target::BuchTitel, 0}, {target::BuchInventarnr, 1}, {target::BuchMedientyp, 2}});
    const ImportResult result = runBookImport(dm(), importPlan, m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // Without a number each gets 1 after the warning.
    const db::SqlRows rows = sql().select(QStringLiteral(
        "SELECT Titel, Inventarnummer, PMark, istSchulbuch, ausgelistet, CreateUser, UpdateUser, "
        "CreateDate, UpdateDate FROM buch ORDER BY Id"));
    // Besides number 1, each of the three copies has PMark, istSchulbuch and ausgelistet 'F', user
    // 7 for creation and change, and the test's today for both dates.
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.value(i, 1).toLongLong(), 1);
        EXPECT_EQ(rows.value(i, 2).toString(), QStringLiteral("F"));
        EXPECT_EQ(rows.value(i, 3).toString(), QStringLiteral("F"));
        EXPECT_EQ(rows.value(i, 4).toString(), QStringLiteral("F"));
        EXPECT_EQ(rows.value(i, 5).toInt(), 7);
        EXPECT_EQ(rows.value(i, 6).toInt(), 7);
        EXPECT_EQ(rows.value(i, 7).toString(), testToday().toString(Qt::ISODate));
        EXPECT_EQ(rows.value(i, 8).toString(), testToday().toString(Qt::ISODate));
    }
    const QStringList protocol = protocolOf(result);
    for (const char* line : {"Zeile 2: ", "Zeile 3: ", "Zeile 4: "}) {
        // The warning is noted per line, collapsed onto one line after the line's number.
        EXPECT_TRUE(protocol.contains(QString::fromUtf8(line) + singleLine(S(64733)).simplified())) << line;
    }
    // The default type of a new copy is made as a copy posted by hand makes it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM medientyp WHERE TypS = 'BUCH'")), 1);

    // Without the right to change rows no line is written, each one says why.
    dm().SetAllRights(false);
    exec(QStringLiteral("DELETE FROM buch"));
    // The same plan again without rights.
    const ImportResult refused = runBookImport(dm(), importPlan, m_progress);
    ASSERT_EQ(refused.outcome, ImportResult::Outcome::Completed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), 0);
    // One count line for all three refusals, ending with the rights message.
    const QStringList refusals = protocolOf(refused).filter(QStringLiteral("   3 × "));
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.first().endsWith(S(64713))) << refusals.first().toStdString();
}

TEST_F(ImportRunTest, ALineThatFailsAfterWritingIsUndoneAloneItsNeighboursStay) {
    // A trigger aborts the insert of any copy titled Kaputt, so the middle line fails while
    // writing its copy, and its new author must go with it.
    exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON buch WHEN NEW.Titel = 'Kaputt' "
                        "BEGIN SELECT RAISE(ABORT, 'Die Platte ist voll'); END"));
    const QString path = writeImportFile("Autor;Vorname;Titel;Inventarnr\n"
                                         "Vorher;Anna;Erstes;500\n"
                                         "Neu;Autorin;Kaputt;501\n"
                                         "Nachher;Bert;Drittes;502\n");
    const ImportResult result = runBookImport(dm(),
                                              plan(path, {ImportGroup::Autor, ImportGroup::Buch},
                                                   {{target::AutorName, 0},
                                                    {target::AutorVorname, 1},
                                                    {target::BuchTitel, 2},
                                                    {target::BuchInventarnr, 3}}),
                                              m_progress);
    const QStringList protocol = protocolOf(result);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    // The lines before and after stay, with their authors.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel IN ('Erstes', 'Drittes')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name IN ('Vorher', 'Nachher')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor WHERE Name = 'Neu'")), 0);
    // The module's author table does not show the undone author either.
    EXPECT_FALSE(dm().tblAutor.locate(QStringLiteral("Name"), QStringLiteral("Neu")));
    const qsizetype block = protocol.indexOf(QStringLiteral("!!!Fehler!!!"));
    ASSERT_GT(block, 0);
    // The error block: a blank line, the marker, the copy, the database's error text, the verdict
    // with the line number, and a blank line.
    EXPECT_EQ(protocol.mid(block - 1, 6),
              (QStringList{QString(), QStringLiteral("!!!Fehler!!!"),
                           QStringLiteral("Buch Kaputt, Inventarnr. 501, Barcode"), protocol.at(block + 2),
                           QStringLiteral("Zeile 3 wurde nicht importiert."), QString()}));
    EXPECT_TRUE(protocol.at(block + 2).contains(QStringLiteral("Die Platte ist voll")));
    // The protocol lists authors only for lines that stayed.
    EXPECT_FALSE(protocol.contains(QStringLiteral("Autor Neu,Autorin")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Autor Nachher,Bert")));
}

TEST_F(ImportRunTest, ACancelledRunLeavesNothing) {
    addStock();
    const qint64 copies = count(QStringLiteral("SELECT COUNT(*) FROM buch"));
    // lineDone answers false at index 3, the fourth line it sees.
    m_progress.onLine = [](qint64 index) { return index < 3; };
    // CopyMode is on before the run and expected still on after it.
    dm().CopyMode = true;
    const ImportResult result = runBookImport(dm(), bookPlan(fixture("books.csv")), m_progress);
    const QStringList protocol = protocolOf(result);
    EXPECT_EQ(result.outcome, ImportResult::Outcome::Cancelled);
    // lastLine is 4, and the closing protocol lines name it.
    EXPECT_EQ(result.lastLine, 4);
    EXPECT_EQ(protocol.mid(protocol.size() - 2),
              (QStringList{QStringLiteral("Import abgebrochen nach Zeile 4: vom Benutzer abgebrochen"),
                           QStringLiteral("Es wurde nichts importiert: alle Änderungen dieses Imports wurden "
                                          "zurückgenommen.")}));
    // Counts as before: the stock's copies, SetUp's one author and one publisher, and the three
    // NULL marks of addStock, so the marks the run set were undone too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch")), copies);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM buch WHERE PMark IS NULL")), 3);
    // The module's copy table shows the stock count as well.
    EXPECT_EQ(dm().tblBuch.recordCount(), copies);
    EXPECT_TRUE(dm().CopyMode);
    dm().CopyMode = false;
    expectSwitchesCleared();
}

TEST_F(ImportRunTest, AnErrorBeyondALineBreaksTheRunOffAndLeavesNothing) {
    const QString path = writeImportFile("Name;Vorname;Klasse\nA;a;1a\nB;b;1a\nC;c;1a\n");
    // The callback renames the readers' table during the run, so writing fails beyond any one
    // line.
    m_progress.onLine = [this](qint64 index) {
        if (index == 2) {
            dm().Database1.exec(QStringLiteral("ALTER TABLE kind RENAME TO kind_weg"));
        }
        return true;
    };
    // ImportMode is off before the run and must still be off afterwards.
    dm().ImportMode = false;
    const ImportResult result =
        runReaderImport(dm(),
                        plan(path, {ImportGroup::Kind},
                             {{target::KindName, 0}, {target::KindVorname, 1}, {target::KindKlasse, 2}}),
                        m_progress);
    const QStringList protocol = protocolOf(result);
    // Breaking off at index 2 reports lastLine 3, and the protocol's last line but one names it.
    EXPECT_EQ(result.outcome, ImportResult::Outcome::BrokeOff);
    EXPECT_EQ(result.lastLine, 3);
    EXPECT_TRUE(
        protocol.at(protocol.size() - 2).startsWith(QStringLiteral("Import abgebrochen nach Zeile 3: ")));
    // None of the three readers is left.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Name IN ('A', 'B', 'C')")), 0);
    expectSwitchesCleared();

    // The button's way: a warning instead of a protocol offered as complete, no barcode check.
    m_progress.onLine = [this](qint64 index) {
        if (index == 1) {
            dm().Database1.exec(QStringLiteral("ALTER TABLE kind RENAME TO kind_weg"));
        }
        return true;
    };
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Der Import wurde nach Zeile 2 abgebrochen"));
    dialogs().expectFile(QString(), QStringLiteral("Protokolldatei speichern"));
    bool checked = false;
    // The last argument is the barcode pass run after a good import; here it stays uncalled.
    importReaders(dm(), plan(path, {ImportGroup::Kind}, {{target::KindName, 0}}), m_progress, tempPath({}),
                  [&checked] { checked = true; });
    EXPECT_FALSE(checked);
    expectSwitchesCleared();
}

TEST_F(ImportRunTest, Readers) {
    // An active reader in 5a with a code and an inactive one in 6b with none; the file brings a
    // line matching each.
    exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Klasse, aktiv, Barcode) VALUES "
                        "('Meier', 'Anna', '5a', 'T', '2000002000051'), ('Alt', 'Otto', '6b', 'F', NULL)"));
    dm().tblKind.refresh();
    const QString path = writeImportFile("Name;Vorname;Klasse;Geschlecht;Jahr;PLZ;Barcode\n"
                                         "Meier;Anna;5a;w;24.12.2001;12345;\n"
                                         "Meier;Anna;6b;w;24.12.2001;12345;\n"
                                         "Schulz;Ben;6b;m;2001;D-1234;\n"
                                         "Huber;Cem;6b;M;01;;\n"
                                         "Lang;Dora;6b;weiblich;1O;;\n"
                                         "Kurz;Eva;6b;W;19O5;;\n"
                                         ";Fritz;6b;;;;\n"
                                         "Alt;Otto;6b;m;;;\n"
                                         "Seltsamer-Doppelname-Sehr-Lang-X;Gustav;6b;;;;2000002000099\n");
    const ImportResult result = runReaderImport(dm(), readerPlan(path), m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed) << result.reason.toStdString();
    // Seven added; the line matching the active reader in 5a counts as already there and the line
    // without a name is refused.
    EXPECT_EQ(result.added, 7);

    struct Reader {
        const char* name;
        const char* klasse;
        const char* gebJahr;
        const char* geschlecht;
        const char* plz;
    };
    // Birth years come from a full date or a four-digit year, while 01, 1O and 19O5 give none; w,
    // m, M and weiblich come out as W or M.
    const Reader readers[] = {
        {"Meier", "6b", "2001", "W", "12345"}, {"Schulz", "6b", "2001", "M", ""},
        {"Huber", "6b", "", "M", ""},          {"Lang", "6b", "", "W", ""},
        {"Kurz", "6b", "", "W", ""},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        // Found by name and class, so two readers of one name are told apart.
        const db::SqlRows rows = sql().select(
            QStringLiteral(
                "SELECT COALESCE(GebJahr, ''), COALESCE(Geschlecht, ''), COALESCE(plz, ''), aktiv, "
                "Markiert, MaxVudadov, MaxVudadovInd FROM kind WHERE Name = :n AND Klasse = :k"),
            QVariantMap{{QStringLiteral("n"), QString::fromUtf8(r.name)},
                        {QStringLiteral("k"), QString::fromUtf8(r.klasse)}});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.value(0, 0).toString(), QString::fromUtf8(r.gebJahr));
        EXPECT_EQ(rows.value(0, 1).toString(), QString::fromUtf8(r.geschlecht));
        EXPECT_EQ(rows.value(0, 2).toString(), QString::fromUtf8(r.plz));
        // Each of the five readers checked has aktiv 'T', Markiert 'F', MaxVudadov 0 and
        // MaxVudadovInd 'F'.
        EXPECT_EQ(rows.value(0, 3).toString(), QStringLiteral("T"));
        EXPECT_EQ(rows.value(0, 4).toString(), QStringLiteral("F"));
        EXPECT_EQ(rows.value(0, 5).toInt(), 0);
        EXPECT_EQ(rows.value(0, 6).toString(), QStringLiteral("F"));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Name = 'Meier'")), 2);
    // An inactive reader of the same name and class is no reason to leave a reader out.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Name = 'Alt'")), 2);
    // The 32-character name is cut to 30.
    EXPECT_EQ(value(QStringLiteral("SELECT Name FROM kind WHERE Vorname = 'Gustav'")).toString().size(), 30);

    const QStringList expected{
        QStringLiteral("Meier,Anna,5a: bereits vorhanden, nicht eingefügt"),
        QStringLiteral("Meier,Anna,6b: eingefügt"),
        QStringLiteral("Schulz,Ben,6b: eingefügt"),
        QStringLiteral("Zeile 4: PLZ \"D-1234\" ist keine Zahl, nicht übernommen"),
        QStringLiteral("Huber,Cem,6b: eingefügt"),
        QStringLiteral("Zeile 5: Jahr \"01\" ergibt kein Geburtsjahr, nicht übernommen"),
        QStringLiteral("Lang,Dora,6b: eingefügt"),
        QStringLiteral("Zeile 6: Jahr \"1O\" ergibt kein Geburtsjahr, nicht übernommen"),
        QStringLiteral("Kurz,Eva,6b: eingefügt"),
        QStringLiteral("Zeile 7: Jahr \"19O5\" ergibt kein Geburtsjahr, nicht übernommen"),
        QStringLiteral(",Fritz,6b: ohne Namen, nicht eingefügt"),
        QStringLiteral("Alt,Otto,6b: eingefügt"),
        QStringLiteral("Seltsamer-Doppelname-Sehr-Lang-X,Gustav,6b: eingefügt"),
        QStringLiteral("Zeile 10: Name auf 30 Zeichen gekürzt"),
    };
    // The counts first, then the lines.
    const QStringList head{
        QStringLiteral("Zeilen gelesen: 9"),          QStringLiteral("Leser importiert: 7"),
        QStringLiteral("Leser bereits vorhanden: 1"), QStringLiteral("Zeilen abgelehnt: 1"),
        QStringLiteral("   1 × ohne Namen"),          QString(),
    };
    const QStringList protocol = protocolOf(result);
    // The head counts nine lines read, seven in, one already there and one refused, then a blank
    // line.
    EXPECT_EQ(protocol.mid(0, head.size()), head);
    EXPECT_EQ(protocol.mid(head.size()), expected);
    expectSwitchesCleared();
}

TEST_F(ImportRunTest, TheRulesOfANewReaderHoldForEveryImportedReader) {
    dm().UserID = 7;
    // The first name spans a line break inside quotes.
    const QString path = writeImportFile("Name;Vorname;Klasse\n\"Neu\nMann\";Anna;5a\nZweite;Berta;5a\n");
    const ImportPlan importPlan =
        plan(path, {ImportGroup::Kind},
             {{target::KindName, 0}, {target::KindVorname, 1}, {target::KindKlasse, 2}});
    const ImportResult result = runReaderImport(dm(), importPlan, m_progress);
    ASSERT_EQ(result.outcome, ImportResult::Outcome::Completed);
    const db::SqlRows rows = sql().select(QStringLiteral(
        "SELECT Name, usergruppe, CreateUser, UpdateUser, CreateDate, UpdateDate FROM kind ORDER BY Id"));
    ASSERT_EQ(rows.size(), 2);
    // A name is kept on one line, as a post of the readers form keeps it.
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("Neu Mann"));
    for (int i = 0; i < 2; ++i) {
        // Both new readers get usergruppe 4, user 7 for creation and change, and today's date for
        // both.
        EXPECT_EQ(rows.value(i, 1).toInt(), 4);
        EXPECT_EQ(rows.value(i, 2).toInt(), 7);
        EXPECT_EQ(rows.value(i, 3).toInt(), 7);
        EXPECT_EQ(rows.value(i, 4).toString(), testToday().toString(Qt::ISODate));
        EXPECT_EQ(rows.value(i, 5).toString(), testToday().toString(Qt::ISODate));
    }
    // The readers' table shows them.
    EXPECT_TRUE(dm().tblKind.locate(QStringLiteral("Name"), QStringLiteral("Zweite")));

    // Without rights both lines are refused under the rights message.
    dm().SetAllRights(false);
    exec(QStringLiteral("DELETE FROM kind"));
    const ImportResult refused = runReaderImport(dm(), importPlan, m_progress);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM kind")), 0);
    EXPECT_TRUE(protocolOf(refused).contains(QStringLiteral("   2 × ") + S(64713)));
}

TEST_F(ImportRunTest, AfterAReaderImportTheReadersWithoutACodeGetOne) {
    // One active reader in 5a with a code and one inactive reader in 1a without one.
    exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Klasse, aktiv, Barcode) VALUES "
                        "('Meier', 'Anna', '5a', 'T', '2000002000051'), ('Zweig', 'Ina', '1a', 'F', NULL)"));
    dm().tblKind.refresh();
    const QString saved = tempPath(QStringLiteral("ImportSchueler.txt"));
    // The expectations are met in this order: the save dialog answered with saved, the notice
    // before codes are made, then the exact message S(64685) with 2.
    dialogs().expectFile(saved, QStringLiteral("Protokolldatei speichern"));
    dialogs().expectMessage(MsgType::Information,
                            QStringLiteral("Es werden nun Barcodes für neue Leser generiert"));
    dialogs().expectExactMessage(MsgType::Information, S(64685, QStringLiteral("2")));
    // The fixture's names with umlauts come out decoded; the callback is the barcode pass and runs
    // with keineFragen on.
    importReaders(dm(), readerPlan(fixture("schueler-1252.csv")), m_progress, tempPath({}), [this] {
        EXPECT_TRUE(dm().keineFragen);
        giveReadersWithoutCodeACard(dm());
    });
    EXPECT_TRUE(QFile::exists(saved));
    const db::SqlRows rows = sql().select(
        QStringLiteral("SELECT Name, Barcode, Markiert FROM kind WHERE Klasse = '3b' ORDER BY Name"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("Jäger"));
    EXPECT_EQ(rows.value(1, 0).toString(), QStringLiteral("Müller"));
    EXPECT_EQ(rows.value(2, 0).toString(), QStringLiteral("Weiß"));
    // Imported with its own code, kept; the others in order of their names.
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("2000002000068"));
    EXPECT_EQ(rows.value(1, 1).toString(), QStringLiteral("2000002000075"));
    EXPECT_EQ(rows.value(2, 1).toString(), QStringLiteral("1000000000009"));
    EXPECT_EQ(rows.value(0, 2).toString(), QStringLiteral("T"));
    EXPECT_EQ(rows.value(2, 2).toString(), QStringLiteral("F"));
    // The inactive reader without a code is given none.
    EXPECT_TRUE(value(QStringLiteral("SELECT Barcode FROM kind WHERE Name = 'Zweig'")).isNull());
    expectSwitchesCleared();
}

} // namespace
} // namespace kolvu::test
