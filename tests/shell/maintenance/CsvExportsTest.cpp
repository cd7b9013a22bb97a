/*
 * Checks the CSV exports of the maintenance code: the line lists from copiesExportLines,
 * readersExportLines and logExportLines, and the file-writing commands exportCatalogue and
 * exportLog. Each test seeds rows through the MaintenanceTest helpers, calls one export and splits
 * the lines back into fields with fieldsOf to compare them one by one. The file commands ask for
 * paths through an injected chooser, which records every title and preset it is shown in asked and
 * treats an empty answer as a cancelled dialog. Every message box a call should raise is
 * registered on the dialogs mock before that call.
 */
#include "shell/maintenance/CsvExports.h"

#include "common/StringTable.h"
#include "data/LogWords.h"
#include "platform/core/Formats.h"
#include "platform/db/Values.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

#include <QFile>

namespace kolvu::test {
namespace {

class CsvExportsTest : public MaintenanceTest {
protected:
    // A chooser that answers every save dialog with the next of the files (empty: cancel).
    ExportFileChooser chooser(QStringList files) {
        // The lambda is mutable so that takeFirst consumes its own copy of files: with {books,
        // readers} the first dialog gets books, the second readers, and any further dialog an
        // empty string.
        return [this, files](const QString& title, const QString& preset) mutable {
            // Title and preset are recorded joined by " | ", the form the tests compare against.
            asked.append(title + QStringLiteral(" | ") + preset);
            return files.isEmpty() ? QString() : files.takeFirst();
        };
    }
    // A file that cannot be opened gives an empty array, so a missing file and an empty one look
    // the same to the assertions.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every dialog the chooser was shown, in call order; it is only reset where a test clears it.
    QStringList asked;
};

// The quoted fields of a line, its inner quotes undoubled.
QStringList fieldsOf(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    // Outside quotes only commas matter and every other character is dropped. Trace for
    // "a""b","c": the fields are a"b and c.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A doubled quote inside a field is one literal quote. The bound check keeps a closing
            // quote at the end of the line from reading past it.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field.append(c);
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        }
    }
    // The last field has no comma after it, so it is added after the loop; an empty line therefore
    // gives one empty field, not none.
    fields.append(field);
    return fields;
}

TEST_F(CsvExportsTest, TheCopiesFileHasItsColumnsWithAuthorPublisherAndMediaType) {
    exec(QStringLiteral("INSERT INTO autor (Id, Name, Vorname) VALUES (7, 'Kästner', 'Erich')"));
    exec(
        QStringLiteral("INSERT INTO verlag (Id, Name, Plz, Ort, Strasse, Tel, Fax) "
                       "VALUES (3, 'Dressler', 22085, 'Hamburg', 'Poppenhusenstraße 12', '040 1', '040 2')"));
    // The title holds quotes and a CR LF and the keyword holds a comma and quotes, so the title's
    // own cleaning and the general quoting are both exercised.
    const int emil = copy({{QStringLiteral("Titel"), QStringLiteral("Emil und \"die\"\r\nDetektive")},
                           {QStringLiteral("Barcode"), QStringLiteral("9783791530123")},
                           {QStringLiteral("Stichwort"), QStringLiteral("Krimi, \"Berlin\"")},
                           {QStringLiteral("Autor_id"), 7},
                           {QStringLiteral("Verlag_id"), 3},
                           {QStringLiteral("Antolingelesen"), 0.5},
                           {QStringLiteral("Antolin_Seit"), QStringLiteral("2024-02-01")},
                           {QStringLiteral("Inventarnummer"), 12}});
    // Medientyp 999 matches no medientyp row. The first copy keeps the fixture's default type 2,
    // which the type check below looks up.
    copy({{QStringLiteral("Titel"), QStringLiteral("Ohne alles")}, {QStringLiteral("Medientyp"), 999}});

    // One header line plus one line per copy is expected.
    const QStringList lines = copiesExportLines(dm(), progress);
    ASSERT_EQ(lines.size(), 3);
    // The header is two string-table entries joined, and it splits into the same 27 fields as a
    // data row.
    EXPECT_EQ(lines.at(0), S(64644) + S(64645));
    EXPECT_EQ(fieldsOf(lines.at(0)).size(), 27);
    const QStringList first = fieldsOf(lines.at(1));
    ASSERT_EQ(first.size(), 27);
    EXPECT_EQ(first.at(0), QString::number(emil));
    // The title on one line, its quotes as "`"; other fields keep theirs, doubled in the file.
    EXPECT_EQ(first.at(1), QStringLiteral("Emil und `die` Detektive"));
    // Field 2 holds the Inventarnummer, 12.
    EXPECT_EQ(first.at(2), QStringLiteral("12"));
    EXPECT_EQ(first.at(4), QStringLiteral("Krimi, \"Berlin\""));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("\"Krimi, \"\"Berlin\"\"\"")));
    EXPECT_EQ(first.at(9), value(QStringLiteral("SELECT TypS FROM medientyp WHERE ID = 2")).toString());
    // Dates are expected through Formats::formatDate and floats through the db text formats, not
    // as the stored ISO text or raw number.
    EXPECT_EQ(first.at(12), Formats::formatDate(QDate(2024, 2, 1)));
    EXPECT_EQ(first.at(13), db::textFormats().formatFloat(0.5));
    // Fields 19 to 26 are the author's Name and Vorname, then the publisher's Name, Plz, Ort,
    // Strasse, Tel and Fax, in that order.
    EXPECT_EQ(first.mid(19), (QStringList{QStringLiteral("Kästner"), QStringLiteral("Erich"),
                                          QStringLiteral("Dressler"), QStringLiteral("22085"),
                                          QStringLiteral("Hamburg"), QStringLiteral("Poppenhusenstraße 12"),
                                          QStringLiteral("040 1"), QStringLiteral("040 2")}));
    // No author, publisher or known media type: empty fields, still 27 of them.
    const QStringList second = fieldsOf(lines.at(2));
    ASSERT_EQ(second.size(), 27);
    EXPECT_EQ(second.at(9), QString());
    EXPECT_EQ(second.mid(19), QStringList(8, QString()));
    // The progress is started once, with the copy count 2 as its maximum.
    EXPECT_EQ(progress.maxima, QList<int>{2});
}

TEST_F(CsvExportsTest, ALeftoverSearchOrMarkNeverShrinksTheExports) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Markiert")},
          {QStringLiteral("markiert"), QStringLiteral("T")}});
    copy({{QStringLiteral("Titel"), QStringLiteral("Nicht markiert")}});
    reader({{QStringLiteral("Name"), QStringLiteral("Aktiv")},
            {QStringLiteral("Markiert"), QStringLiteral("T")}});
    reader({{QStringLiteral("Name"), QStringLiteral("Auch aktiv")}});
    reader({{QStringLiteral("Name"), QStringLiteral("Weg")}, {QStringLiteral("aktiv"), QStringLiteral("F")}});
    // Marks filters are set on both tables before exporting; the counts below show that the
    // exports still read every copy and every active reader.
    dm().SetzeMarkiertFilter(dm().tblBuch);
    dm().SetzeMarkiertFilter(dm().tblKind);

    // Header plus both copies, marked or not.
    EXPECT_EQ(copiesExportLines(dm(), progress).size(), 3);
    const QStringList readers = readersExportLines(dm(), progress);
    // Header plus the two active readers; Weg, with aktiv F, is left out.
    ASSERT_EQ(readers.size(), 3);
    EXPECT_EQ(readers.at(0), S(64650));
    for (const QString& line : readers.mid(1)) {
        EXPECT_EQ(fieldsOf(line).size(), 9);
        // This assumes that each reader line starts with the quoted Name.
        EXPECT_FALSE(line.startsWith(QStringLiteral("\"Weg\"")));
    }
}

TEST_F(CsvExportsTest, TheLogFileEndsTodayAndKeepsRowsOfDeletedReadersAndCopies) {
    const int kind = reader({{QStringLiteral("Name"), QStringLiteral("Müller")},
                             {QStringLiteral("Vorname"), QStringLiteral("Jörg")}});
    const int book = copy({{QStringLiteral("Titel"), QStringLiteral("Zwei\r\nZeilen \"zitiert\"")},
                           {QStringLiteral("Inventarnummer"), 5}});
    // The two loans share a reader and a copy. The row between them names reader 999 and copy 998,
    // which do not exist.
    logRow(QStringLiteral("2024-03-01"), LogWords::ausleihe(), kind, book);
    logRow(QStringLiteral("2024-03-15"), LogWords::rueckgabe(), 999, 998);
    logRow(QStringLiteral("2024-03-16"), LogWords::ausleihe(), kind, book);

    const QStringList lines = logExportLines(dm(), progress);
    // Header plus two rows: the row of 16 March is expected to fall after the export's end date
    // and is left out.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), S(64592));
    // Here the copy's title keeps its CR LF and quotes, unlike the title field in the catalogue
    // export.
    EXPECT_EQ(fieldsOf(lines.at(1)),
              (QStringList{Formats::formatDate(QDate(2024, 3, 1)), LogWords::ausleihe(), QStringLiteral("5"),
                           QStringLiteral("Zwei\r\nZeilen \"zitiert\""), QStringLiteral("Müller"),
                           QStringLiteral("Jörg")}));
    // A row whose reader and copy are gone keeps its date and word and gets four empty fields; it
    // is not dropped.
    EXPECT_EQ(fieldsOf(lines.at(2)),
              (QStringList{Formats::formatDate(QDate(2024, 3, 15)), LogWords::rueckgabe(), QString(),
                           QString(), QString(), QString()}));
}

TEST_F(CsvExportsTest, TheFilesAreUtf8WithAMarkAndCrLfAfterEveryLine) {
    copy({{QStringLiteral("Titel"), QStringLiteral("Straße ü")}});
    reader({{QStringLiteral("Name"), QStringLiteral("Groß")}});
    const QString books = tempPath(QStringLiteral("ExportBücher.csv"));
    const QString readers = tempPath(QStringLiteral("ExportLeser.csv"));
    // One information box per written file, each naming its path, both registered before the call.
    dialogs().expectExactMessage(MsgType::Information, S(64649, books));
    dialogs().expectExactMessage(MsgType::Information, S(64649, readers));
    exportCatalogue(dm(), progress, chooser({books, readers}));

    EXPECT_EQ(asked, (QStringList{S(64647) + QStringLiteral(" | ") + S(64648),
                                  S(64652) + QStringLiteral(" | ") + S(64653)}));
    const QByteArray bytes = bytesOf(books);
    // The file starts with the UTF-8 byte order mark, followed by the quoted first header fields.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"ID\",\"Titel\""));
    EXPECT_TRUE(bytes.endsWith("\"\r\n"));
    // Exactly two CR LF pairs: one after the header and one after the single copy line, which is
    // the last line.
    EXPECT_EQ(bytes.count("\r\n"), 2);
    EXPECT_TRUE(bytes.contains(QStringLiteral("\"Straße ü\"").toUtf8()));
    EXPECT_TRUE(bytesOf(readers).contains(QStringLiteral("\"Groß\"").toUtf8()));
    // One status per file, then an empty status once the work is done. Position is back at 0
    // because RecordedProgress resets it on start and finish.
    EXPECT_EQ(progress.statuses, (QStringList{S(64646), S(64651), QString()}));
    EXPECT_EQ(progress.position, 0);
}

TEST_F(CsvExportsTest, ACancelledDialogWritesNothingOfItsFileOnly) {
    reader({{QStringLiteral("Name"), QStringLiteral("Groß")}});
    const QString readers = tempPath(QStringLiteral("Leser.csv"));
    dialogs().expectExactMessage(MsgType::Information, S(64649, readers));
    // An empty first answer cancels only the catalogue file; the readers dialog is still asked and
    // its file is written.
    exportCatalogue(dm(), progress, chooser({QString(), readers}));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(bytesOf(readers).isEmpty());

    const QString log = tempPath(QStringLiteral("ExportProtokoll.csv"));
    asked.clear();
    dialogs().expectExactMessage(MsgType::Information, S(64594, log));
    exportLog(dm(), progress, chooser({log}));
    // The log dialog's preset is the bare file name.
    EXPECT_EQ(asked, QStringList{S(64593) + QStringLiteral(" | ExportProtokoll.csv")});
    EXPECT_TRUE(bytesOf(log).startsWith("\xEF\xBB\xBF\"Datum\""));
}

TEST_F(CsvExportsTest, AWriteErrorIsShownWithItsReason) {
    // The path lies in subdirectories the test never creates, so the write is expected to fail
    // with an error box.
    const QString blocked = tempPath(QStringLiteral("nicht/da/ExportLeser.csv"));
    dialogs().expectMessage(MsgType::Error, QStringLiteral("konnte nicht geschrieben werden"));
    exportLog(dm(), progress, chooser({blocked}));
    EXPECT_FALSE(QFile::exists(blocked));
}

TEST_F(CsvExportsTest, EachExportNeedsItsRights) {
    struct Case {
        const char* name;
        bool schreiben, useradmin, ausleihe, aendern;
        bool catalogue, log;
    };
    // Each case grants a single right. Write allows both exports, user administration only the
    // catalogue, lend or change only the log, and no right gives a warning for each export.
    const Case cases[] = {
        {"nothing", false, false, false, false, false, false},
        {"write", true, false, false, false, true, true},
        {"user admin", false, true, false, false, true, false},
        {"lend", false, false, true, false, false, true},
        {"change", false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        // All rights are cleared first because SetUp granted every right; only the case's own
        // flags then apply.
        dm().SetAllRights(false);
        dm().Schreibrecht = c.schreiben;
        dm().UserAdminRecht = c.useradmin;
        dm().Ausleihrecht = c.ausleihe;
        dm().AendernRecht = c.aendern;
        asked.clear();
        if (!c.catalogue) {
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("Rechte"));
        }
        // The empty chooser cancels every dialog, so the number of dialogs asked shows whether the
        // export got past its rights check: two for the catalogue, one for the log.
        exportCatalogue(dm(), progress, chooser({}));
        EXPECT_EQ(asked.size(), c.catalogue ? 2 : 0) << c.name;
        asked.clear();
        if (!c.log) {
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("Rechte"));
        }
        exportLog(dm(), progress, chooser({}));
        EXPECT_EQ(asked.size(), c.log ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace kolvu::test
