// Running the SQL statements of a file.

#include "shell/Maintenance.h"

#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "platform/core/DialogService.h"
#include "platform/db/SqlAdapter.h"
#include "shell/MaintenanceSupport.h"

#include <QDir>
#include <QFile>

namespace kolvu {

namespace {

// Message texts use CR LF line breaks.
const QString kLineBreak = QStringLiteral("\r\n");
// How much of the statements the question shows.
constexpr int kShownCharacters = 1500;

// Joins the statements with ";" and a blank line, and cuts the result at 1500 characters with an
// ellipsis so a long file does not overflow the question box: 2000 characters show as the first
// 1500 plus " …".
QString shownStatements(const QStringList& statements) {
    QString text = statements.join(QStringLiteral(";\r\n\r\n"));
    if (text.size() > kShownCharacters) {
        text = text.left(kShownCharacters) + QStringLiteral(" …");
    }
    return text;
}

// The tables the statements drop, as they name them.
QStringList droppedTables(const QStringList& statements) {
    QStringList tables;
    for (const QString& statement : statements) {
        // Only statements whose first two keywords are DROP and TABLE count; simplified collapses
        // their whitespace so each fits on one line of the warning.
        if (db::leadingKeywords(statement, 2) ==
            QStringList{QStringLiteral("DROP"), QStringLiteral("TABLE")}) {
            tables.append(statement.simplified());
        }
    }
    return tables;
}

} // namespace

std::optional<int> runSqlFile(TdmVudadov& dm, const QString& fileName) {
    // Without administration rights the function returns nullopt before the file is opened.
    if (!maintenance::mayAdminister(dm)) {
        return std::nullopt;
    }
    const QString shownName = QDir::toNativeSeparators(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(S(60785, shownName, file.errorString()));
        return std::nullopt;
    }
    // The file's bytes are decoded to text and split into statements; an empty list means there is
    // nothing to run.
    const QStringList statements = db::splitSqlStatements(DecodeText(file.readAll()));
    if (statements.isEmpty()) {
        showWarning(S(60786, shownName));
        return std::nullopt;
    }
    // The wording differs for one statement and for several.
    const QString question = statements.size() == 1 ? S(60787, shownName)
                                                    : S(60788, QString::number(statements.size()), shownName);
    if (ask(question + kLineBreak + kLineBreak + shownStatements(statements) + kLineBreak + kLineBreak +
                (statements.size() == 1 ? S(60789) : S(60790)),
            Yes | No, MsgType::Confirmation) != Yes) {
        return std::nullopt;
    }
    // A second confirmation for drops, with No as the default button, so pressing Enter cancels.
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

    int done = 0;
    int changed = 0;
    try {
        // All statements run in one transaction that is committed only after the last one
        // succeeds; an error leaves the loop before the commit.
        db::Transaction work(dm.Database1);
        for (const QString& statement : statements) {
            const int rows = dm.Database1.exec(db::adaptSql(statement));
            // Only these report rows of their own; the others would repeat the count before them.
            static const QStringList writing{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                             QStringLiteral("DELETE"), QStringLiteral("REPLACE")};
            // Only rows of writing statements are added up: INSERT 3 rows, a SELECT and UPDATE 2
            // rows give changed = 5.
            if (writing.contains(db::leadingKeywords(statement, 1).value(0))) {
                changed += rows;
            }
            // done counts finished statements, so when an error occurs it is the index of the
            // failing one; the box shows it 1-based, so done = 2 reads as the third of N.
            ++done;
        }
        work.commit();
    } catch (const db::Error& error) {
        MessageRequest box;
        box.type = MsgType::Error;
        box.text = error.message() + kLineBreak + kLineBreak +
                   S(60793, QString::number(done + 1), QString::number(statements.size())) + kLineBreak +
                   shownStatements({statements.at(done)});
        dialogs().message(box);
        // The refresh also runs after an error, so the open data matches whatever state the
        // database is in.
        maintenance::refreshOpenData(dm);
        return std::nullopt;
    }
    maintenance::refreshOpenData(dm);
    showInfo(S(64606) + kLineBreak + S(60794, QString::number(done), QString::number(changed)));
    // The number of statements run; every refusal, cancel or error gives nullopt.
    return done;
}

} // namespace kolvu
