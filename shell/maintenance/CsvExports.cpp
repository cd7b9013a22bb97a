/*
 * Builds three CSV exports (the copies with author, publisher and media type, the active readers,
 * and the log up to today) and offers each for saving. All three go through exportLines: it counts
 * the rows to size the progress bar, reads each column's declared type once, turns every value
 * into its shown text with ShownText and quotes it with appendCsvField. The copies and readers
 * take their ORDER BY from orderOf, which follows the table's current index. The log is ordered by
 * log id. exportCatalogue builds and offers the readers' file only when the copies' file did not
 * fail to write.
 */
#include "shell/maintenance/CsvExports.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/Csv.h"
#include "platform/core/DialogService.h"
#include "platform/db/Values.h"
#include "shell/maintenance/Maintenance.h"

#include <QHash>

#include <vector>

namespace kolvu {

namespace {

// The progress steps every tenth row.
constexpr int kProgressStep = 10;

// Titel must stay the second column, because kTitleColumn picks it for cleaning. The LEFT JOINs
// keep copies with no author, publisher or media type; those fields come out empty. orderOf
// appends the ORDER BY, using alias b.
const char* const kCopiesSql =
    "SELECT b.Id, b.Titel, b.Inventarnummer, b.Barcode, b.Stichwort, b.lesealter, b.ISBN, b.RLabel, b.Jahr, "
    "m.TypS, b.Schulfach, b.Antolin, b.Antolin_Seit, b.Antolingelesen, b.Freitext1, b.Freitext2, "
    "b.Freitext3, "
    "b.Freitext4, b.Freitext5, a.Name, a.Vorname, v.Name, v.Plz, v.Ort, v.Strasse, v.Tel, v.Fax "
    "FROM buch b LEFT JOIN medientyp m ON m.ID = b.Medientyp LEFT JOIN autor a ON a.Id = b.Autor_id "
    "LEFT JOIN verlag v ON v.Id = b.Verlag_id";

// The count in readersExportLines uses the same aktiv condition, so the progress maximum matches
// the rows read.
const char* const kReadersSql = "SELECT k.Name, k.Vorname, k.plz, k.Ort, k.Strasse, k.Telefon, k.Barcode, "
                                "k.Klasse, k.GebJahr FROM kind k WHERE k.aktiv = 'T'";

// :today is bound by logExportLines. The count statement uses the same Datum condition.
const char* const kLogSql = "SELECT p.Datum, p.Aktion, b.Inventarnummer, b.Titel, k.Name, k.Vorname "
                            "FROM protokoll p LEFT JOIN kind k ON p.Kind_id = k.Id "
                            "LEFT JOIN buch b ON p.Buch_id = b.Id WHERE p.Datum <= :today ORDER BY p.Id";

// The column of the copies' title, which is written on one line.
constexpr int kTitleColumn = 1;

// The ORDER BY of a table's current order for the alias (its key last, so that the order is whole).
QString orderOf(TdmVudadov& dm, db::Table& table, const QString& alias) {
    // For an index on Titel with collation NOCASE, descending, the result is " ORDER BY b.<quoted
    // Titel> COLLATE NOCASE DESC, b.Id". With neither an index nor index fields it is " ORDER BY
    // b.Id".
    QStringList parts;
    const QString name = table.resolvedTableName();
    if (const std::optional<db::IndexInfo> index =
            table.indexName().isEmpty() ? std::nullopt : dm.Database1.findIndex(name, table.indexName())) {
        for (const db::IndexInfo::Column& column : index->columns) {
            QString part = alias + u'.' + db::Database::quoteIdentifier(column.name);
            // BINARY is the default collation, so it needs no COLLATE clause.
            if (!column.collation.isEmpty() &&
                column.collation.compare(u"BINARY", Qt::CaseInsensitive) != 0) {
                part += QStringLiteral(" COLLATE ") + column.collation;
            }
            parts.append(column.descending ? part + QStringLiteral(" DESC") : part);
        }
    } else {
        for (const QString& field : table.indexFields()) {
            parts.append(alias + u'.' + db::Database::quoteIdentifier(field));
        }
    }
    // Id comes last so that rows with equal index values still have a fixed order.
    parts.append(alias + QStringLiteral(".Id"));
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// A value as the data layer shows it: dates in the short date format, numbers
// without grouping and with the current decimal separator, NULL as empty.
class ShownText {
public:
    QString operator()(db::FieldType type, const QVariant& stored) {
        // NULL is handled before the type switch, so a NULL date is never parsed.
        if (stored.isNull()) {
            return {};
        }
        const db::TextFormats& formats = db::textFormats();
        switch (type) {
        case db::FieldType::Date: {
            // A log holds few days in many rows: each day is formatted once.
            const QString iso = stored.toString();
            // The cache is keyed by the stored ISO text, so each distinct day is converted only
            // once per ShownText.
            auto known = m_dates.constFind(iso);
            if (known == m_dates.cend()) {
                known = m_dates.insert(iso, formats.formatDate(db::dateFromIso(iso)));
            }
            return *known;
        }
        case db::FieldType::DateTime:
            return formats.formatDateTime(db::dateTimeFromIso(stored.toString()));
        case db::FieldType::Float:
        case db::FieldType::Currency:
            return formats.formatFloat(stored.toDouble());
        default:
            // Columns of any other declared type that hold a double still get the float format, so
            // every decimal separator follows the current format.
            return stored.typeId() == QMetaType::Double ? formats.formatFloat(stored.toDouble())
                                                        : stored.toString();
        }
    }

private:
    // The cache lives only as long as one ShownText, which is one export.
    QHash<QString, QString> m_dates;
};

// One line per row of the statement after the header.
QStringList exportLines(TdmVudadov& dm, MaintenanceProgress& progress, const QString& header,
                        const QString& sql, const QString& countSql, const QVariantMap& params,
                        const std::function<void(QString&)>& cleanTitle = {}) {
    // The count comes from a separate statement and only sizes the progress bar. lines holds one
    // extra entry for the header.
    const int rows = dm.Database1.selectValue(countSql, params).toInt();
    progress.start(rows);
    QStringList lines;
    lines.reserve(rows + 1);
    lines.append(header);
    db::Statement statement(dm.Database1, sql);
    statement.bindAll(params);
    const int columns = statement.columnCount();
    std::vector<db::FieldType> types;
    // The formatting type comes from each column's declared type, not from each value.
    for (int c = 0; c < columns; ++c) {
        types.push_back(db::columnTypeFromDeclared(statement.columnDeclaredType(c)).type);
    }
    ShownText shown;
    QString line;
    int row = 0;
    while (statement.next()) {
        // The same QString is reused for every row, which keeps its buffer.
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                line.append(u',');
            }
            QString text = shown(types[size_t(c)], statement.value(c));
            // Only the copies' export passes a cleaner. The readers' and log exports write column
            // 1 unchanged.
            if (c == kTitleColumn && cleanTitle) {
                cleanTitle(text);
            }
            // Cleaning happens before quoting, so the title's quotes, already turned into
            // backticks, are never doubled.
            appendCsvField(line, text);
        }
        lines.append(line);
        if (++row % kProgressStep == 0) {
            // With kProgressStep 10, the bar moves at rows 10, 20, 30 and so on.
            progress.setPosition(row);
        }
    }
    // The bar ends at the counted total even when the cursor returned a different number of rows.
    progress.setPosition(rows);
    return lines;
}

// The copies' title on one line, its quotes as "`".
void cleanTitle(QString& title) {
    // "a\r\nb" becomes "a b": the line feed turns into a space and the carriage return is dropped.
    title.replace(u'\n', u' ');
    title.remove(u'\r');
    title.replace(u'"', u'`');
}

// Offers the lines for saving and writes them; false when writing failed (the error has been shown).
bool saveExport(const QStringList& lines, const ExportFileChooser& choose, const QString& title,
                const QString& presetName, int doneText) {
    // A missing chooser is treated like a cancelled dialog. A cancel returns true, so the caller
    // goes on.
    const QString path = choose ? choose(title, presetName) : QString();
    if (path.isEmpty()) {
        return true;
    }
    // writeCsvFileShown has already shown the error when it returns false.
    if (!writeCsvFileShown(path, lines)) {
        return false;
    }
    showInfo(S(doneText, path));
    return true;
}

bool allowed(bool right) {
    if (!right) {
        // The warning is shown only when the right is missing. The caller just returns.
        showWarning(S(60799));
    }
    return right;
}

} // namespace

QStringList copiesExportLines(TdmVudadov& dm, MaintenanceProgress& progress) {
    // The copies' header is made of two strings joined without a separator.
    return exportLines(dm, progress, S(64644) + S(64645),
                       QString::fromUtf8(kCopiesSql) + orderOf(dm, dm.tblBuch, QStringLiteral("b")),
                       QStringLiteral("SELECT COUNT(*) FROM buch"), {}, cleanTitle);
}

QStringList readersExportLines(TdmVudadov& dm, MaintenanceProgress& progress) {
    return exportLines(dm, progress, S(64650),
                       QString::fromUtf8(kReadersSql) + orderOf(dm, dm.tblKind, QStringLiteral("k")),
                       QStringLiteral("SELECT COUNT(*) FROM kind WHERE aktiv = 'T'"), {});
}

QStringList logExportLines(TdmVudadov& dm, MaintenanceProgress& progress) {
    // The same ISO date is bound in both the count and the select, so the progress maximum and the
    // rows agree.
    const QVariantMap today{{QStringLiteral("today"), db::isoDate(Clock::today())}};
    return exportLines(dm, progress, S(64592), QString::fromUtf8(kLogSql),
                       QStringLiteral("SELECT COUNT(*) FROM protokoll WHERE Datum <= :today"), today);
}

void exportCatalogue(TdmVudadov& dm, MaintenanceProgress& progress, const ExportFileChooser& choose) {
    if (!allowed(dm.Schreibrecht || dm.UserAdminRecht)) {
        return;
    }
    progress.setStatus(S(64646));
    QStringList lines = copiesExportLines(dm, progress);
    // written is false only when writing failed. A cancelled save still lets the readers' file
    // follow.
    const bool written = saveExport(lines, choose, S(64647), S(64648), 64649);
    progress.finish();
    // The copies' lines are freed before the readers' lines are built.
    lines.clear();
    if (written) {
        progress.setStatus(S(64651));
        lines = readersExportLines(dm, progress);
        saveExport(lines, choose, S(64652), S(64653), 64649);
        progress.finish();
    }
    // The status line is cleared whether or not the readers' file was offered.
    progress.setStatus(QString());
}

void exportLog(TdmVudadov& dm, MaintenanceProgress& progress, const ExportFileChooser& choose) {
    if (!allowed(dm.Ausleihrecht || dm.Schreibrecht || dm.AendernRecht)) {
        return;
    }
    const QStringList lines = logExportLines(dm, progress);
    saveExport(lines, choose, S(64593), QStringLiteral("ExportProtokoll.csv"), 64594);
    progress.finish();
}

} // namespace kolvu
