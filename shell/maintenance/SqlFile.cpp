// Running the SQL statements of a file.

#include "shell/maintenance/Maintenance.h"

#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "platform/core/DialogService.h"
#include "platform/core/Placeholders.h"
#include "platform/db/SqlAdapter.h"
#include "shell/maintenance/MaintenanceSupport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sqlite3.h>

namespace kolvu {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
// How much of a statement an error message quotes.
constexpr int kQuotedCharacters = 1500;

QString quoted(const QString& statement) {
    return statement.size() > kQuotedCharacters ? statement.left(kQuotedCharacters) + QStringLiteral(" …")
                                                : statement;
}

// Every statement, numbered, for the field that scrolls.
QString listedStatements(const QStringList& statements) {
    QStringList lines;
    for (int i = 0; i < statements.size(); ++i) {
        lines << QStringLiteral("-- %1:").arg(i + 1) + kLineBreak + statements.at(i) + QLatin1Char(';');
    }
    return lines.join(kLineBreak + kLineBreak);
}

// The tables the statements drop, as they name them.
QStringList droppedTables(const QStringList& statements) {
    QStringList tables;
    for (const QString& statement : statements) {
        if (db::leadingKeywords(statement, 2) ==
            QStringList{QStringLiteral("DROP"), QStringLiteral("TABLE")}) {
            tables.append(statement.simplified());
        }
    }
    return tables;
}

// Statements that begin or end a transaction would end the one that holds the file's work.
QString transactionControl(const QStringList& statements) {
    static const QStringList words{QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),
                                   QStringLiteral("END"),       QStringLiteral("ROLLBACK"),
                                   QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    for (const QString& statement : statements) {
        if (words.contains(db::leadingKeywords(statement, 1).value(0))) {
            return statement;
        }
    }
    return {};
}

// The text of an SQL file: UTF-8 with or without its byte-order mark, UTF-16 with
// its byte-order mark, or Windows-1252 as the other text files the program reads.
// nullopt when the bytes are none of them.
std::optional<QString> sqlFileText(const QByteArray& bytes) {
    const QByteArrayView view(bytes);
    const auto strictly = [](QStringDecoder::Encoding encoding,
                             QByteArrayView body) -> std::optional<QString> {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        return text;
    };
    if (view.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
        view.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4))) {
        return std::nullopt; // UTF-32
    }
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        const QByteArrayView body = view.sliced(2);
        if (body.size() % 2 != 0) {
            return std::nullopt;
        }
        return strictly(view.front() == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, body);
    }
    if (view.startsWith("\xEF\xBB\xBF")) {
        return strictly(QStringDecoder::Utf8, view.sliced(3));
    }
    return DecodeText(bytes);
}

// The first character that no SQL text holds (a NUL ends SQLite's reading of a
// statement), as line and position counted from 1; -1 when there is none.
struct Place {
    qsizetype index = -1;
    int line = 0;
    int position = 0;
};

Place firstControlCharacter(const QString& text) {
    Place place;
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n') {
            ++line;
            lineStart = i + 1;
            continue;
        }
        const bool blank = c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
        if ((c < 0x20 && !blank) || (c >= 0x7F && c <= 0x9F)) {
            place.index = i;
            place.line = line;
            place.position = int(i - lineStart + 1);
            return place;
        }
    }
    return place;
}

QString characterName(QChar c) {
    return c.unicode() == 0 ? QStringLiteral("NUL")
                            : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

// PRAGMAs that only describe tables and indexes or check the file; every other
// one changes how the connection works for the rest of the session, which no
// trial run could take back.
bool readOnlyPragma(const char* name) {
    static const QStringList names{
        QStringLiteral("table_info"),       QStringLiteral("table_xinfo"),
        QStringLiteral("table_list"),       QStringLiteral("index_list"),
        QStringLiteral("index_info"),       QStringLiteral("index_xinfo"),
        QStringLiteral("foreign_key_list"), QStringLiteral("foreign_key_check"),
        QStringLiteral("integrity_check"),  QStringLiteral("quick_check"),
    };
    return name && names.contains(QString::fromUtf8(name), Qt::CaseInsensitive);
}

// What the authorizer saw while a statement was prepared.
struct Seen {
    QStringList deleted; // tables the statement itself deletes rows from
    QStringList dropped;
    bool transactionControl = false;
    bool connectionSetting = false; // a PRAGMA that sets something
    bool attachment = false;        // ATTACH or DETACH
};

int authorize(void* data, int action, const char* first, const char*, const char*, const char* trigger) {
    auto* seen = static_cast<Seen*>(data);
    const QString table = first ? QString::fromUtf8(first) : QString();
    // SQLite's own tables change with a DROP; rows deleted by a trigger are no rows of the statement.
    const bool own = !table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
    switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        seen->transactionControl = true;
        return SQLITE_DENY;
    // Refused while the statement is prepared, before SQLite acts on it: many
    // PRAGMAs take effect then, outside any transaction.
    case SQLITE_PRAGMA:
        if (readOnlyPragma(first)) {
            break;
        }
        seen->connectionSetting = true;
        return SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        seen->attachment = true;
        return SQLITE_DENY;
    case SQLITE_DELETE:
        if (!trigger && own && !seen->deleted.contains(table)) {
            seen->deleted << table;
        }
        break;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        if (own && !seen->dropped.contains(table)) {
            seen->dropped << table;
        }
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// What statements of one kind touched: "UPDATE", "DELETE FROM buch", "DROP TABLE status", ...
struct Effect {
    QString kind;
    int statements = 0;
    qint64 rows = 0;
    bool rowsCount = false; // a kind that writes rows
};

struct Run {
    QList<Effect> effects;
    int done = 0;    // statements carried out
    int changed = 0; // rows they inserted, changed or deleted
    bool committed = false;
};

void record(Run& run, const QString& kind, bool rowsCount, qint64 rows) {
    for (Effect& effect : run.effects) {
        if (effect.kind == kind) {
            ++effect.statements;
            effect.rows += rows;
            return;
        }
    }
    run.effects.append({kind, 1, rows, rowsCount});
}

// One statement of the file, prepared apart from the connection's kept statements so
// that the authorizer sees it every time.
void runStatement(db::Database& database, const QString& statement, Run& run) {
    sqlite3* handle = database.handle();
    const QByteArray text = db::adaptSql(statement).toUtf8();
    const char* cursor = text.constData();
    const char* end = cursor + text.size();
    const QStringList words = db::leadingKeywords(statement, 2);
    const QString first = words.value(0);
    while (cursor < end) {
        Seen seen;
        sqlite3_stmt* prepared = nullptr;
        const char* tail = end;
        sqlite3_set_authorizer(handle, &authorize, &seen);
        const int rc = sqlite3_prepare_v2(handle, cursor, int(end - cursor), &prepared, &tail);
        const QString failure = rc == SQLITE_OK ? QString() : database.errorMessage(rc);
        // Not left in place: SQLite asks it again when it prepares a statement anew.
        sqlite3_set_authorizer(handle, nullptr, nullptr);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(prepared, &sqlite3_finalize);
        if (seen.transactionControl) {
            throw db::Error(S(60201, quoted(statement)));
        }
        if (seen.connectionSetting) {
            throw db::Error(S(60209, quoted(statement)));
        }
        if (seen.attachment) {
            throw db::Error(S(60210, quoted(statement)));
        }
        if (rc != SQLITE_OK) {
            throw db::Error(failure, rc);
        }
        if (!prepared && tail <= cursor) {
            // SQLite stopped reading with text left: the same text would stop it again.
            throw db::Error(S(
                60211,
                QString::number(QString::fromUtf8(text.constData(), cursor - text.constData()).size() + 1)));
        }
        cursor = tail;
        if (!prepared) {
            continue; // a comment after the statement
        }
        qint64 droppedRows = 0;
        for (const QString& table : seen.dropped) {
            droppedRows +=
                database
                    .selectValue(
                        QStringLiteral("SELECT COUNT(*) FROM %1").arg(db::Database::quoteIdentifier(table)))
                    .toLongLong();
        }
        int step = SQLITE_ROW;
        while (step == SQLITE_ROW) {
            step = sqlite3_step(prepared);
        }
        database.check(step);
        const bool writesRows = !sqlite3_stmt_readonly(prepared) &&
                                (first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") ||
                                 first == QLatin1String("DELETE") || first == QLatin1String("REPLACE") ||
                                 first == QLatin1String("WITH"));
        const qint64 rows = writesRows ? sqlite3_changes(handle) : 0;
        run.changed += int(rows);
        if (!seen.dropped.isEmpty()) {
            record(run, QStringLiteral("DROP TABLE ") + seen.dropped.join(QStringLiteral(", ")), true,
                   droppedRows);
        } else if (writesRows && !seen.deleted.isEmpty() &&
                   (first == QLatin1String("DELETE") || first == QLatin1String("WITH"))) {
            record(run, QStringLiteral("DELETE FROM ") + seen.deleted.join(QStringLiteral(", ")), true, rows);
        } else if (first == QLatin1String("CREATE") || first == QLatin1String("DROP") ||
                   first == QLatin1String("ALTER")) {
            record(run, words.join(QLatin1Char(' ')), false, 0);
        } else {
            record(run, first, writesRows, rows);
        }
    }
    ++run.done;
}

// The connection's temporary tables, views and triggers: "type name" each.
QStringList temporaryObjects(db::Database& database) {
    QStringList objects;
    const db::SqlRows rows = database.select(QStringLiteral(
        "SELECT type, name FROM temp.sqlite_master WHERE type IN ('table', 'view', 'trigger')"));
    for (const QVariantList& row : rows.rows) {
        objects << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
    }
    return objects;
}

// Temporary objects live as long as the connection: a file's temporary "buch" would
// take every later change of the program instead of the table, its temporary
// trigger act on each. They serve the file alone and go when it has run.
void dropTemporaryObjects(db::Database& database, const QStringList& before) {
    QStringList made = temporaryObjects(database);
    made.removeIf([&](const QString& object) { return before.contains(object); });
    // Triggers and views first: a table's own triggers go with it.
    std::stable_sort(made.begin(), made.end(), [](const QString& a, const QString& b) {
        return !a.startsWith(QLatin1String("table ")) && b.startsWith(QLatin1String("table "));
    });
    for (const QString& object : made) {
        const qsizetype blank = object.indexOf(QLatin1Char(' '));
        database.exec(
            QStringLiteral("DROP %1 IF EXISTS temp.%2")
                .arg(object.left(blank).toUpper(), db::Database::quoteIdentifier(object.mid(blank + 1))));
    }
}

// Runs the statements in one transaction, which is kept only when asked for;
// throws db::Error at the first that fails (run.done statements went well).
void runAll(db::Database& database, const QStringList& statements, bool keep, Run& run) {
    const QStringList temporary = temporaryObjects(database);
    db::Transaction work(database);
    for (const QString& statement : statements) {
        runStatement(database, statement, run);
    }
    if (keep) {
        work.commit();
        run.committed = true;
        try {
            dropTemporaryObjects(database, temporary);
        } catch (const db::Error& error) {
            // The file's work is kept all the same.
            qWarning().noquote() << "kolvu: temporäre Objekte der SQL-Datei bleiben:" << error.message();
        }
    }
}

QString effectLines(const Run& run) {
    const QLocale locale = QLocale(QLocale::German);
    QStringList lines;
    for (const Effect& effect : run.effects) {
        lines << (effect.rowsCount
                      ? fillPlaceholders(S(60203), {effect.kind, QString::number(effect.statements),
                                                    locale.toString(effect.rows)})
                      : fillPlaceholders(S(60204), {effect.kind, QString::number(effect.statements)}));
    }
    return lines.join(kLineBreak);
}

void showFailure(const db::Error& error, const Run& run, const QStringList& statements) {
    MessageRequest box;
    box.type = MsgType::Error;
    if (run.done < statements.size()) {
        box.text = error.message() + kLineBreak + kLineBreak +
                   S(60793, QString::number(run.done + 1), QString::number(statements.size())) + kLineBreak +
                   quoted(statements.at(run.done));
    } else {
        // Every statement went well, the end of the transaction did not (the file stays as it was).
        box.text = error.message() + kLineBreak + kLineBreak + S(60202);
    }
    dialogs().message(box);
}

} // namespace

std::optional<int> runSqlFile(TdmVudadov& dm, const QString& fileName) {
    if (!maintenance::mayAdminister(dm)) {
        return std::nullopt;
    }
    const QString shownName = QDir::toNativeSeparators(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(S(60785, shownName, file.errorString()));
        return std::nullopt;
    }
    const std::optional<QString> text = sqlFileText(file.readAll());
    if (!text) {
        showError(S(60207, shownName));
        return std::nullopt;
    }
    if (const Place place = firstControlCharacter(*text); place.index >= 0) {
        showError(fillPlaceholders(S(60208),
                                   {shownName, QString::number(place.line), QString::number(place.position),
                                    characterName(text->at(place.index))}));
        return std::nullopt;
    }
    const QStringList statements = db::splitSqlStatements(*text);
    if (statements.isEmpty()) {
        showWarning(S(60786, shownName));
        return std::nullopt;
    }
    if (const QString control = transactionControl(statements); !control.isEmpty()) {
        showError(S(60200, shownName, quoted(control.simplified())));
        return std::nullopt;
    }

    // A trial run inside a transaction that is taken back says what the file would change; no
    // lock is held while the question waits. A failing statement is reported without a question.
    // Runs the statements; a failure is shown (what the data sets show is read again).
    const auto attempt = [&](bool keep, Run& run) {
        try {
            runAll(dm.Database1, statements, keep, run);
            return true;
        } catch (const db::Error& error) {
            showFailure(error, run, statements);
            maintenance::refreshOpenData(dm);
            return false;
        }
    };
    Run trial;
    if (!attempt(false, trial)) {
        return std::nullopt;
    }
    MessageRequest question;
    question.type = MsgType::Confirmation;
    question.buttons = Yes | No;
    question.text = (statements.size() == 1 ? S(60787, shownName)
                                            : S(60788, QString::number(statements.size()), shownName)) +
                    kLineBreak + kLineBreak + S(60205) + kLineBreak + effectLines(trial) + kLineBreak +
                    kLineBreak + (statements.size() == 1 ? S(60789) : S(60790));
    question.details = listedStatements(statements);
    if (dialogs().message(question) != Yes) {
        return std::nullopt;
    }
    if (const QStringList dropped = droppedTables(statements); !dropped.isEmpty()) {
        MessageRequest warning;
        warning.type = MsgType::Warning;
        warning.text = S(60791) + kLineBreak + kLineBreak + dropped.join(kLineBreak) + kLineBreak +
                       kLineBreak + S(60792);
        warning.buttons = Yes | No;
        warning.defaultButton = No;
        if (dialogs().message(warning) != Yes) {
            return std::nullopt;
        }
    }

    Run run;
    if (!attempt(true, run)) {
        return std::nullopt;
    }
    maintenance::refreshOpenData(dm);
    showInfo(S(64606) + kLineBreak + S(60794, QString::number(run.done), QString::number(run.changed)));
    return run.done;
}

} // namespace kolvu
