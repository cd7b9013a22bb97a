/*
 * Serves message texts by id from a table parsed once from the embedded German source. S first
 * asks the override installed through setStringOverride, copying it out of Guarded before calling
 * it, and falls back to the built-in table when the override gives nothing. parseStringTable
 * splits a source into id-tab-text lines and decodes the escapes. During static initialisation
 * this file also routes the database and report layers' text lookups through S.
 */
#include "common/StringTable.h"

#include "platform/core/Global.h"
#include "platform/core/TextSource.h"
#include "platform/db/Messages.h"

#include <QDebug>
#include <cstddef>

namespace kolvu::detail {
// strings_de.tsv, carried by the build (EmbedText.cmake).
extern const unsigned char kStringsDe[];
extern const std::size_t kStringsDeSize;
} // namespace kolvu::detail

namespace kolvu {

namespace {

const QMap<int, QString>& builtin() {
    // Parsed on first use only, since a function-local static is initialised once. Bad lines in
    // the embedded source are logged and left out of the table.
    static const QMap<int, QString> table = [] {
        QStringList errors;
        // fromRawData wraps the embedded bytes without copying them; the parsed QStrings do not
        // depend on those bytes.
        const QByteArray source = QByteArray::fromRawData(reinterpret_cast<const char*>(detail::kStringsDe),
                                                          static_cast<qsizetype>(detail::kStringsDeSize));
        QMap<int, QString> parsed = parseStringTable(source, &errors);
        for (const QString& e : errors) {
            qWarning().noquote() << "strings_de.tsv:" << e;
        }
        return parsed;
    }();
    return table;
}

Guarded<StringOverride> currentOverride;

std::optional<QString> unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the whole text is rejected.
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        switch (text[++i].unicode()) {
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The lower layers' texts (the database engine's, the report engine's) come
// through this table too, so that a language file translates them; an id the
// table does not hold keeps the layer's German text.
const bool kEngineTexts = [] {
    auto fromTable = [](int id) -> std::optional<QString> {
        QString text = S(id);
        // An empty text counts as absent, so the layer keeps its own German text for any id the
        // table lacks or maps to an empty string.
        return text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(text));
    };
    db::setMessageSource(fromTable);
    setTextSource(fromTable);
    return true;
}();

} // namespace

QMap<int, QString> parseStringTable(const QByteArray& utf8, QStringList* errors) {
    QMap<int, QString> table;
    auto bad = [errors](int line, const QString& why) {
        if (errors) {
            *errors << QStringLiteral("line %1: %2").arg(line).arg(why);
        }
    };
    const QString text = QString::fromUtf8(utf8);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line(lines[n]);
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        // tab > 0 requires at least one character before the tab. For example, "12<TAB>Abc" gives
        // id 12, while a line with a leading tab, or with a zero or negative id, is reported.
        const int id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok || id <= 0) {
            bad(static_cast<int>(n + 1), QStringLiteral("no id and tab"));
            continue;
        }
        const std::optional<QString> value = unescape(line.mid(tab + 1));
        if (!value) {
            bad(static_cast<int>(n + 1), QStringLiteral("a backslash that is not \\r, \\n, \\t or \\\\"));
            continue;
        }
        // The first line holding an id wins; later lines with the same id are reported and
        // skipped.
        if (table.contains(id)) {
            bad(static_cast<int>(n + 1), QStringLiteral("id %1 appears twice").arg(id));
            continue;
        }
        table.insert(id, *value);
    }
    return table;
}

QString S(int id) {
    const StringOverride o = currentOverride.get();
    if (o) {
        if (std::optional<QString> text = o(id)) {
            return *text;
        }
    }
    return builtinText(id);
}

QString builtinText(int id) {
    return builtin().value(id);
}

bool hasBuiltinText(int id) {
    return builtin().contains(id);
}

QList<int> builtinIds() {
    return builtin().keys();
}

void setStringOverride(StringOverride override) {
    currentOverride.set(std::move(override));
}

} // namespace kolvu
