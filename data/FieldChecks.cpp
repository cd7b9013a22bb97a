/*
 * Text helpers for one-line columns. singleLine collapses each run of TAB, CR and LF into one
 * blank. requireFits throws a database error carrying the too-long message when a string field's
 * width is exceeded.
 */
#include "data/FieldChecks.h"

#include "common/StringTable.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"

namespace kolvu {

namespace {

bool isBreak(QChar c) {
    return c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QString singleLine(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        if (isBreak(c)) {
            // A break only marks a blank as pending, and only after some text, so leading breaks
            // vanish and trailing ones never emit: "\tA\r\nB\n" gives "A B".
            pendingBlank = !result.isEmpty();
            continue;
        }
        if (pendingBlank) {
            result += u' ';
            pendingBlank = false;
        }
        result += c;
    }
    return result;
}

QString tooLongMessage(const QString& label, int width) {
    return S(60847, label, QString::number(width));
}

void requireFits(const db::Field& field, const QString& text, const QString& label) {
    // Non-string fields and fields of size 0 skip the check; the length compared is QString::size,
    // counted in UTF-16 units.
    if (field.type() == db::FieldType::String && field.size() > 0 && text.size() > field.size()) {
        throw db::Error(tooLongMessage(label, field.size()));
    }
}

} // namespace kolvu
