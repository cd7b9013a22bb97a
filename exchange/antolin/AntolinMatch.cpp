/*
 * Matches the library's copies against a reading-promotion title list in two passes that share one
 * Run. run() first refuses without write permission or when the list is unusable. importTitles()
 * then inserts the list's new titles into table antolin in committed batches. Only if that pass
 * completes does matchCopies() clear every copy's Antolin marks and set them again, using
 * in-memory indexes of all titles, inside one transaction. Cancellations and failures end up in
 * the AntolinOutcome, whose protocol collects line problems, found and not-found copies and a
 * closing line. Whenever the run does not end as Done, matches is set back to the count taken
 * before the run.
 */
#include "exchange/antolin/AntolinMatch.h"

#include "common/Isbn.h"
#include "common/StringTable.h"
#include "data/Schema.h"
#include "data/TdmVudadov.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"

#include <QHash>
#include <QRegularExpression>
#include <vector>

namespace kolvu {

namespace {

// The width of a text column, so that a value is stored as a post would cut it.
int width(const char* table, const char* column) {
    // A table or column missing from the schema gives width 0, which cut() treats as no limit.
    const schema::Table* t = schema::table(QString::fromLatin1(table));
    const schema::Column* c = t ? t->column(QString::fromLatin1(column)) : nullptr;
    return c ? c->width : 0;
}

QString cut(const QString& text, int columnWidth) {
    return columnWidth > 0 ? text.left(columnWidth) : text;
}

QVariant textOrNull(const QString& text) {
    // Empty text is bound as SQL NULL, so empty list fields never store empty strings.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A number as a copy's text column holds it: "3", "3.5".
QString numberText(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    bool ok = false;
    // Example: a stored 3.0 gives "3" and 3.5 gives "3.5". A value that is no number is passed on
    // as its own text.
    const double number = value.toDouble(&ok);
    if (!ok) {
        return value.toString();
    }
    return QString::number(number, 'g', 10);
}

// The part before the first blank ("01.03.2010 00:00:00").
QString beforeBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmed : trimmed.left(blank);
}

// A title of the table in memory, for the copies' look-ups.
struct TitleRow {
    qint64 id = 0;
    QString isbn;
    QString ean;
    QVariant inAntolin;
    QVariant wieOft;
    QVariant klasse;
};

// The rows by their keys, each list in the order of their ids (the first counts).
using Index = QHash<QString, std::vector<int>>;

void add(Index& index, const QString& key, int row) {
    // Empty keys are never indexed, so a title without a code can never be found through that
    // code.
    if (!key.isEmpty()) {
        index[key].push_back(row);
    }
}

int first(const Index& index, const QString& key) {
    if (key.isEmpty()) {
        return -1;
    }
    const auto it = index.constFind(key);
    // Rows are added in id order, so front() is the row with the smallest id for the key. An empty
    // or unknown key gives -1.
    return it == index.cend() ? -1 : it->front();
}

// The earlier of two rows (-1: none).
int earlier(int a, int b) {
    // Example: earlier(-1, 4) is 4 and earlier(7, 4) is 4. Only two misses give -1.
    if (a < 0) {
        return b;
    }
    return b < 0 ? a : std::min(a, b);
}

struct Copy {
    qint64 id = 0;
    QString isbn;
    QString barcode;
    QString titel;
    QString author;
};

} // namespace

// One run's state, so that the passes share the counters and the protocol.
struct AntolinMatch::Run {
    TdmVudadov& dm;
    db::Database& database;
    const AntolinList& list;
    const AntolinOptions& options;
    const Progress& progress;
    AntolinOutcome outcome;
    // listProblems, found and notFound become the protocol in that order once both passes are
    // over.
    QStringList listProblems;
    QStringList found;
    QStringList notFound;

    bool report(AntolinStage stage, int done, int total) const {
        // Without a progress callback the run is never cancelled. With one, a false answer
        // cancels.
        return !progress || progress(stage, done, total);
    }
    // Pass 1; false when it was cancelled or failed (outcome.end says which).
    bool importTitles();
    // Pass 2 in its transaction; false when it was cancelled or failed.
    bool matchCopies();
    void problem(int line, const QString& text) {
        // Line indexes count from 0 with the header at 0, so the first title, index 1, appears as
        // "Zeile 2", its line number in the file.
        listProblems << QStringLiteral("Zeile %1: %2").arg(line + 1).arg(text);
    }
};

AntolinMatch::AntolinMatch(TdmVudadov& dm) : m_dm(dm) {}

std::optional<QDate> AntolinMatch::listDate(const QString& text) {
    // Example: "1.3.2010 00:00:00" is cut to "1.3.2010" and read with "d.M.yyyy". "2010-03-01"
    // fails that format and is read with "yyyy-MM-dd". Anything else gives nullopt.
    const QString date = beforeBlank(text);
    for (const QString& format : {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate parsed = QDate::fromString(date, format);
        if (parsed.isValid()) {
            return parsed;
        }
    }
    return std::nullopt;
}

std::optional<double> AntolinMatch::listNumber(const QString& text) {
    // Only plain decimals with a point pass, such as "3", "-2" or "3.5". "3,5", "3.", ".5" and ""
    // give nullopt.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    return trimmed.toDouble();
}

QString AntolinMatch::klasseText(const QString& field) {
    // A field whose first character is at most '9', such as a digit, a blank or '-', is returned
    // unchanged. Otherwise all its digits are collected: "Kl. 3" gives "3". "3-4" stays "3-4" and
    // later fails as a number.
    if (field.isEmpty() || field.at(0).unicode() <= u'9') {
        return field;
    }
    QString digits;
    for (const QChar c : field) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        }
    }
    return digits;
}

QString AntolinMatch::titleKey(const QString& title) {
    QString key = title;
    // Straight and typographic quotes and apostrophes are removed, then simplified() trims and
    // collapses white space. So "Tom's  Buch" and "Toms Buch" give the same key.
    for (const char16_t mark :
         {u'\'', u'\u00B4', u'"', u'`', u'\u2018', u'\u2019', u'\u201A', u'\u201C', u'\u201D', u'\u201E'}) {
        key.remove(QChar(mark));
    }
    return key.simplified();
}

bool AntolinMatch::Run::importTitles() {
    const AntolinColumns& col = options.columns;
    // The widths are read once per pass. A width of 0 means the value is stored uncut.
    const int autorWidth = width("Antolin", "Autor");
    const int titelWidth = width("Antolin", "Titel");
    const int verlagWidth = width("Antolin", "Verlag");
    // Two prepared probes test whether a title is already held: by its 10-character ISBN or by its
    // 13-character EAN.
    db::Statement byIsbn(database, QStringLiteral("SELECT 1 FROM antolin WHERE Isbn = ? LIMIT 1"));
    db::Statement byEan(database, QStringLiteral("SELECT 1 FROM antolin WHERE Isbn13 = ? LIMIT 1"));
    db::Statement insert(database,
                         QStringLiteral("INSERT INTO antolin (Autor, Titel, Verlag, In_antolin, Klasse, "
                                        "Wie_oft, Isbn13, Isbn_10, Isbn, Isbn_13) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // reset() after each probe lets the same statement be bound again for the next line.
    auto held = [](db::Statement& statement, const QString& key) {
        statement.bind(1, key);
        const bool found = statement.next();
        statement.reset();
        return found;
    };

    const int lines = list.lineCount();
    // A batchLines of 0 or less still commits after every inserted title rather than never.
    const int batch = std::max(1, options.batchLines);
    // The optional lets each committed batch be replaced by a fresh transaction through emplace.
    std::optional<db::Transaction> transaction;
    transaction.emplace(database);
    int inBatch = 0;
    for (int line = 1; line < lines; ++line) {
        // A cancel commits the titles inserted so far. Pass 2 then never runs, so the copies'
        // marks stay as they were.
        if (!report(AntolinStage::Titles, line, lines)) {
            transaction->commit();
            outcome.end = AntolinOutcome::End::Cancelled;
            return false;
        }
        const int fields = list.fieldCount(line);
        // Blank lines have 0 fields and are skipped without any protocol entry.
        if (fields == 0) {
            continue;
        }
        const QString isbn = list.field(line, col.isbn);
        const QString ean = list.field(line, col.ean);
        if (fields < AntolinList::kFieldsNeeded) {
            // A broken line: its fields would land in the wrong columns.
            ++outcome.problemLines;
            problem(line, QStringLiteral("nur %1 von %2 Feldern, nicht übernommen: %3")
                              .arg(fields)
                              .arg(AntolinList::kFieldsNeeded)
                              .arg(list.lines().at(line).left(120)));
            continue;
        }
        // A line with neither code is skipped without any protocol entry, because the duplicate
        // test needs one of the two codes.
        if (isbn.isEmpty() && ean.isEmpty()) {
            continue;
        }
        // The duplicate test compares what is stored: the first ten characters.
        const QString isbn10 = isbn.left(10);
        const QString ean13 = ean.left(13);
        // The EAN is tested only for lines without an ISBN.
        if (!isbn10.isEmpty() ? held(byIsbn, isbn10) : held(byEan, ean13)) {
            continue;
        }
        // A date, class or count that cannot be read is left NULL and the line is still inserted.
        // lineProblem makes such a line count once in problemLines, however many of its fields
        // failed.
        bool lineProblem = false;
        QVariant datum;
        const QString datumText = list.field(line, col.datum);
        if (!datumText.isEmpty()) {
            if (const auto parsed = AntolinMatch::listDate(datumText)) {
                datum = *parsed;
            } else {
                lineProblem = true;
                problem(line, QStringLiteral("Aufnahmedatum \"%1\" ist kein Datum; ohne Datum übernommen.")
                                  .arg(datumText));
            }
        }
        QVariant klasse;
        const QString klasseField = list.field(line, col.klasse);
        const QString klasseValue = AntolinMatch::klasseText(klasseField);
        if (!klasseValue.isEmpty()) {
            if (const auto number = AntolinMatch::listNumber(klasseValue)) {
                klasse = *number;
            } else {
                lineProblem = true;
                problem(
                    line,
                    QStringLiteral("Klasse \"%1\" ist keine Zahl; ohne Klasse übernommen.").arg(klasseField));
            }
        }
        QVariant wieOft;
        const QString anzahlText = list.field(line, col.anzahl);
        if (!anzahlText.isEmpty()) {
            if (const auto number = AntolinMatch::listNumber(anzahlText)) {
                wieOft = *number;
            } else {
                lineProblem = true;
                problem(line,
                        QStringLiteral("\"bisher gelesen\" \"%1\" ist keine Zahl; ohne Anzahl übernommen.")
                            .arg(anzahlText));
            }
        }
        if (lineProblem) {
            ++outcome.problemLines;
        }
        // The date goes to In_antolin and the count to Wie_oft. The list's ISBN goes to Isbn cut
        // to 10 characters and to Isbn_10 cut to 13. Isbn13 takes the EAN, and Isbn_13 takes the
        // list's ISBN-13 field cut to 17.
        insert.bindAll({textOrNull(cut(list.field(line, col.autor), autorWidth)),
                        textOrNull(cut(list.field(line, col.titel), titelWidth)),
                        textOrNull(cut(list.field(line, col.verlag), verlagWidth)), datum, klasse, wieOft,
                        textOrNull(ean13), textOrNull(isbn.left(13)), textOrNull(isbn10),
                        textOrNull(list.field(line, col.isbn13).left(17))});
        insert.exec();
        ++outcome.newTitles;
        // Example: with batchLines 500, the first 500 inserted titles are committed together and
        // then a new transaction begins. Skipped lines do not count toward a batch.
        if (++inBatch >= batch) {
            transaction->commit();
            transaction.emplace(database);
            inBatch = 0;
        }
    }
    transaction->commit();
    return true;
}

bool AntolinMatch::Run::matchCopies() {
    // What the look-ups need of every title, read once.
    std::vector<TitleRow> rows;
    Index byIsbn;
    Index byEan;
    Index byPrinted;
    Index byTitle;
    {
        // Titles are read in id order, so a position in rows also orders by id. Each index list
        // then starts with its smallest id.
        db::Statement read(database,
                           QStringLiteral("SELECT Id, Isbn, Isbn13, Isbn_13, Titel, In_antolin, Wie_oft, "
                                          "Klasse FROM antolin ORDER BY Id"));
        while (read.next()) {
            const int at = int(rows.size());
            TitleRow row;
            row.id = read.value(0).toLongLong();
            row.isbn = read.value(1).toString().trimmed();
            row.ean = read.value(2).toString().trimmed();
            row.inAntolin = read.value(5);
            row.wieOft = read.value(6);
            row.klasse = read.value(7);
            // ISBNs are indexed in upper case, so a check digit typed as "x" meets "X". EANs and
            // the printed ISBN-13 are indexed only trimmed.
            add(byIsbn, row.isbn.toUpper(), at);
            add(byEan, row.ean, at);
            add(byPrinted, read.value(3).toString().trimmed(), at);
            add(byTitle, AntolinMatch::titleKey(read.value(4).toString()), at);
            rows.push_back(std::move(row));
        }
    }
    // All copies are held in memory before the transaction begins and are visited in id order.
    std::vector<Copy> copies;
    {
        db::Statement read(database,
                           QStringLiteral("SELECT b.Id, b.ISBN, b.Barcode, b.Titel, a.Name, a.Vorname "
                                          "FROM buch b LEFT JOIN autor a ON a.Id = b.Autor_id "
                                          "ORDER BY b.Id"));
        while (read.next()) {
            Copy copy;
            copy.id = read.value(0).toLongLong();
            copy.isbn = read.value(1).toString().trimmed();
            copy.barcode = read.value(2).toString().trimmed();
            copy.titel = read.value(3).toString();
            const QString name = read.value(4).toString();
            const QString vorname = read.value(5).toString();
            // A copy without a known author shows an empty author in the protocol, not ", ".
            if (!name.isEmpty() || !vorname.isEmpty()) {
                copy.author = name + QStringLiteral(", ") + vorname;
            }
            copies.push_back(std::move(copy));
        }
    }
    outcome.copies = int(copies.size());

    const int isbnWidth = width("buch", "ISBN");
    const int barcodeWidth = width("buch", "Barcode");
    const int lesealterWidth = width("buch", "lesealter");
    const int titleWidth = width("Antolin", "Titel");
    // Everything from the reset of the marks to the last mark runs in this one transaction, which
    // is committed only after the loop.
    db::Transaction transaction(database);
    // Every marked copy is cleared first, so a copy whose title is no longer found ends up
    // unmarked.
    database.exec(QStringLiteral("UPDATE buch SET Antolin = 'N', Antolin_Seit = NULL, Antolingelesen = 0, "
                                 "antolin_id = NULL WHERE COALESCE(antolin_id, 0) <> 0 OR Antolin = 'J'"));
    // ?4 and ?5 fill a copy's ISBN or barcode only where it is empty. A NULL ?6 keeps the copy's
    // reading age.
    db::Statement mark(
        database,
        QStringLiteral("UPDATE buch SET antolin_id = ?1, Antolin = 'J', Antolin_Seit = ?2, "
                       "Antolingelesen = ?3, "
                       "ISBN = CASE WHEN TRIM(COALESCE(ISBN, '')) = '' THEN ?4 ELSE ISBN END, "
                       "Barcode = CASE WHEN TRIM(COALESCE(Barcode, '')) = '' THEN ?5 ELSE Barcode END, "
                       "lesealter = CASE WHEN ?6 IS NULL THEN lesealter ELSE ?6 END WHERE Id = ?7"));
    db::Statement inStock(database, QStringLiteral("UPDATE antolin SET ImBestand = 'T' WHERE Id = ? AND "
                                                   "COALESCE(ImBestand, '') <> 'T'"));
    // One flag per title row gives each title at most one ImBestand update per run, even when
    // several copies share it.
    std::vector<bool> marked(rows.size(), false);
    const int total = int(copies.size());
    qint64 lastFound = 0;
    Copy* current = nullptr;
    try {
        for (int n = 0; n < total; ++n) {
            // A cancel returns before the commit, so neither the reset nor the marks made so far
            // are committed here.
            if (!report(AntolinStage::Copies, n, total)) {
                outcome.end = AntolinOutcome::End::Cancelled;
                return false;
            }
            Copy& copy = copies[size_t(n)];
            current = &copy;
            // Every visited copy gets a "Bearbeite" line, even one skipped just below.
            found << QStringLiteral("Bearbeite ") + copy.titel;
            if (copy.isbn.isEmpty() && copy.barcode.isEmpty() && copy.titel.isEmpty()) {
                continue;
            }
            // Search order: a copy with an ISBN is looked up only by ISBN forms, one without an
            // ISBN by its barcode, and only one with neither by title. byCode records which search
            // was used.
            int row = -1;
            bool byCode = true;
            const QString digits = IsbnCharsOnly(copy.isbn).toUpper();
            if (!copy.isbn.isEmpty()) {
                // The ISBN as typed is looked up in upper case among the ISBNs, and as stored
                // among the printed ISBN-13s. If its ISBN characters number 10 they are also tried
                // among the ISBNs, and if 13 among the EANs. Of all hits, earlier() keeps the
                // title with the smallest id.
                row = earlier(first(byIsbn, copy.isbn.toUpper()), first(byPrinted, copy.isbn));
                // An ISBN typed with hyphens, or as the 13 digits, is the same book.
                if (digits.size() == 10) {
                    row = earlier(row, first(byIsbn, digits));
                } else if (digits.size() == 13) {
                    row = earlier(row, first(byEan, digits));
                }
            } else if (!copy.barcode.isEmpty()) {
                // The barcode is compared only with the list's EANs.
                row = first(byEan, copy.barcode);
            } else {
                // The list's titles were cut to the column: the copy's is cut alike.
                row = first(byTitle, AntolinMatch::titleKey(copy.titel.left(titleWidth)));
                byCode = false;
            }
            if (row < 0) {
                // A copy that is not found keeps the marks the reset gave it and is listed with
                // all four of its values.
                notFound << QStringLiteral("Nicht gefunden --> ISBN:") + copy.isbn +
                                QStringLiteral(" -- EAN:") + copy.barcode + QStringLiteral(" -- Titel:") +
                                copy.titel + QStringLiteral(" -- Autor:") + copy.author;
                continue;
            }
            const TitleRow& title = rows[size_t(row)];
            lastFound = title.id;
            // The copy's own ISBN and barcode take precedence. Only empty ones take the title's
            // codes, cut to the copy's column widths, and these are also the values the UPDATE
            // fills in.
            const QString isbn = copy.isbn.isEmpty() ? cut(title.isbn, isbnWidth) : copy.isbn;
            const QString barcode = copy.barcode.isEmpty() ? cut(title.ean, barcodeWidth) : copy.barcode;
            found << QStringLiteral("Suche nach ISBN:") + isbn + QStringLiteral(" -- EAN:") + barcode +
                         QStringLiteral(" -- Titel:") + copy.titel + QStringLiteral(" -- Autor:") +
                         copy.author +
                         (byCode ? QStringLiteral("   --> ISBN/EAN GEFUNDEN")
                                 : QStringLiteral("   --> Titel+Autor GEFUNDEN"));
            // A title without a class leaves the copy's reading age alone.
            const QString lesealter =
                options.lesealter ? cut(numberText(title.klasse), lesealterWidth) : QString();
            // The title's In_antolin and Wie_oft are copied as stored into the copy's Antolin_Seit
            // and Antolingelesen.
            mark.bindAll({title.id, title.inAntolin, title.wieOft, textOrNull(isbn), textOrNull(barcode),
                          textOrNull(lesealter), copy.id});
            mark.exec();
            // Besides the found row, every title sharing the copy's ISBN, barcode or a 10- or
            // 13-character digit form of its ISBN is flagged as in stock.
            std::vector<int> inCatalogue{row};
            const QString isbnDigits = IsbnCharsOnly(isbn).toUpper();
            for (const QString& key : {isbn.toUpper(), isbnDigits.size() == 10 ? isbnDigits : QString()}) {
                if (const auto it = byIsbn.constFind(key); !key.isEmpty() && it != byIsbn.cend()) {
                    inCatalogue.insert(inCatalogue.end(), it->begin(), it->end());
                }
            }
            for (const QString& key : {barcode, isbnDigits.size() == 13 ? isbnDigits : QString()}) {
                if (const auto it = byEan.constFind(key); !key.isEmpty() && it != byEan.cend()) {
                    inCatalogue.insert(inCatalogue.end(), it->begin(), it->end());
                }
            }
            for (const int r : inCatalogue) {
                if (!marked[size_t(r)]) {
                    marked[size_t(r)] = true;
                    inStock.bind(1, rows[size_t(r)].id);
                    inStock.exec();
                }
            }
        }
        report(AntolinStage::Copies, total, total);
        // matches counts every marked copy, read inside the transaction just before the commit.
        outcome.matches =
            database.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Antolin = 'J'")).toInt();
        transaction.commit();
    } catch (const db::Error& error) {
        const QString separator = QStringLiteral("\n\r");
        outcome.end = AntolinOutcome::End::Failed;
        outcome.error = error.message();
        // The failing copy's codes, title and author are appended to the engine's message, each
        // after the separator. lastFound is the last title matched, which may belong to an earlier
        // copy.
        if (current) {
            outcome.error += separator + current->isbn + separator + current->barcode + separator +
                             current->titel + separator + current->author + separator +
                             QStringLiteral("antolin-id: ") + QString::number(lastFound);
        }
        return false;
    }
    return true;
}

AntolinOutcome AntolinMatch::run(const AntolinList& list, const AntolinOptions& options,
                                 const Progress& progress) {
    // The outcome and the three protocol lists start empty. The Run lives only for this call.
    Run run{m_dm, m_dm.Database1, list, options, progress, {}, {}, {}, {}};
    AntolinOutcome& outcome = run.outcome;
    outcome.listLines = list.lineCount();
    // Without write permission nothing is read or written, and the refusal text comes from the
    // string table.
    if (!m_dm.Schreibrecht) {
        outcome.end = AntolinOutcome::End::Refused;
        outcome.error = S(64713);
        return outcome;
    }
    if (const auto problem = list.problem()) {
        outcome.end = AntolinOutcome::End::Refused;
        outcome.error = *problem;
        return outcome;
    }
    try {
        // previousMatches is taken before anything changes, so it can be put back into matches
        // when the run does not end as Done.
        outcome.previousMatches =
            run.database.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Antolin = 'J'")).toInt();
        outcome.matches = outcome.previousMatches;
        outcome.copies = run.database.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt();
        // matchCopies runs only after pass 1 went through, so a cancelled pass 1 never touches the
        // copies' marks.
        if (run.importTitles()) {
            run.matchCopies();
        }
    } catch (const db::Error& error) {
        outcome.end = AntolinOutcome::End::Failed;
        outcome.error = error.message();
    }
    // Every end other than Done reports the match count from before the run, which agrees with the
    // closing lines below.
    if (outcome.end != AntolinOutcome::End::Done) {
        outcome.matches = outcome.previousMatches;
    }

    QStringList& protocol = outcome.protocol;
    if (!run.listProblems.isEmpty()) {
        // The problem block is written only when a line had problems, and it is followed by an
        // empty line.
        protocol << QStringLiteral("Nicht vollständig übernommene Zeilen der Antolin-Liste:")
                 << run.listProblems << QString();
    }
    protocol << run.found << run.notFound << QString();
    switch (outcome.end) {
    case AntolinOutcome::End::Done:
        protocol << QStringLiteral("Abgleich beendet: %1 neue Titel, %2 von %3 Büchern bei Antolin gefunden.")
                        .arg(outcome.newTitles)
                        .arg(outcome.matches)
                        .arg(outcome.copies);
        break;
    case AntolinOutcome::End::Cancelled:
        protocol << QStringLiteral(
            "Abgleich abgebrochen: Die Antolin-Kennzeichen der Bücher sind unverändert.");
        break;
    case AntolinOutcome::End::Failed:
    // A refusal and a failure share one closing line, followed by the error text.
    case AntolinOutcome::End::Refused:
        protocol << QStringLiteral(
                        "Abgleich wegen eines Fehlers beendet: Die Antolin-Kennzeichen der Bücher sind "
                        "unverändert.")
                 << outcome.error;
        break;
    }
    // Pass 1 commits its batches, so the new titles remain after a cancel or failure. They are
    // therefore named separately whenever the run did not end as Done.
    if (outcome.newTitles > 0 && outcome.end != AntolinOutcome::End::Done) {
        protocol << QStringLiteral("%1 neue Titel wurden in die Antolin-Tabelle übernommen.")
                        .arg(outcome.newTitles);
    }
    // The forms show what the run wrote.
    for (db::DataSet* dataSet :
         {static_cast<db::DataSet*>(&m_dm.tblBuch), static_cast<db::DataSet*>(&m_dm.tblAntolin)}) {
        // Data sets in edit are skipped, leaving their pending changes as they are.
        if (dataSet->active() && !dataSet->isEditing()) {
            db::guarded([dataSet] { dataSet->refresh(); });
        }
    }
    return outcome;
}

} // namespace kolvu
