/*
 * Turns the readable language sources into parsed values and then into one language file image.
 * parseLcfSource first joins continued lines with logicalLines, then walks them while tracking the
 * current section. It unescapes every value with unescapeLcfText and collects all mistakes rather
 * than stopping at the first. buildLanguageFile merges several parsed sources into per-id and
 * per-form slot lists, with one position per source, and hands them to LcfWriter. lcfPlaceholders
 * supports comparing a translation with its original.
 */
#include "tools/lcfgen/LcfSource.h"

#include "common/LcfWriter.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace kolvu {

namespace {

// One or more physical lines joined by trailing backslashes; the number lets error messages point
// at where the text starts.
struct LogicalLine {
    int number = 0; // of its first physical line
    QString text;
};

// A line continues when it ends in an odd number of backslashes.
bool continues(QStringView line) {
    // Counting from the end decides the case: "a\\" (two backslashes) is an escaped backslash and
    // does not continue, while "a\\\" (three) does.
    qsizetype backslashes = 0;
    for (qsizetype i = line.size() - 1; i >= 0 && line.at(i) == u'\\'; --i) {
        ++backslashes;
    }
    return backslashes % 2 == 1;
}

QList<LogicalLine> logicalLines(const QString& text) {
    QList<LogicalLine> lines;
    const QStringList physical = text.split(u'\n');
    bool joining = false;
    for (qsizetype i = 0; i < physical.size(); ++i) {
        QString line = physical.at(i);
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
        const bool goesOn = continues(line);
        if (goesOn) {
            line.chop(1);
        }
        if (joining) {
            qsizetype start = 0;
            while (start < line.size() && line.at(start).isSpace()) {
                ++start;
            }
            lines.last().text += QStringView(line).sliced(start);
        } else {
            // Physical numbers are 1-based; a joined line keeps the number of its first part.
            lines.append({int(i + 1), line});
        }
        joining = goesOn;
    }
    return lines;
}

bool isIdentifier(QStringView name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// A property path: printable ASCII without blanks, "-" (the key separator) or "=".
bool isPropertyPath(QStringView path) {
    static const QRegularExpression pattern(QStringLiteral("^[\\x21-\\x2C\\x2E-\\x3C\\x3E-\\x7E]+$"));
    return pattern.match(path).hasMatch();
}

// At most six digits and no sign, so toInt cannot overflow; a larger value is refused, e.g.
// "70000" with max 0xFFFF gives nullopt. "0" passes, and callers that need a positive id check
// that themselves.
std::optional<int> parseId(QStringView text, int max) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(text).hasMatch()) {
        return std::nullopt;
    }
    const int value = text.toInt();
    return value <= max ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Each backslash consumes the following character (the ++i at the end), so "a\sb" gives "a b" and
// "\\s" gives "\s". A lone backslash at the end sees a null QChar and fails through the default
// case.
std::optional<QString> unescapeLcfText(QStringView raw, QString* error) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        const QChar next = i + 1 < raw.size() ? raw.at(i + 1) : QChar();
        switch (next.unicode()) {
        case 'r':
            out.append(u'\r');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 's':
            out.append(u' ');
            break;
        case '\\':
            out.append(u'\\');
            break;
        default:
            if (error) {
                *error = QStringLiteral("unknown escape \"\\%1\"").arg(next);
            }
            return std::nullopt;
        }
        ++i;
    }
    return out;
}

// errors must not be null. Only errors appended during this call count, via errorsBefore, so the
// caller may pass a list that already holds entries. Parsing goes on after each mistake so that
// every line gets reported.
std::optional<LcfSource> parseLcfSource(const QString& text, QList<LcfSourceError>* errors) {
    enum class Section { None, Language, Strings, Form } section = Section::None;
    LcfSource source;
    QSet<QString> formNames;
    QSet<QByteArray> keysOfForm;
    const qsizetype errorsBefore = errors->size();
    auto fail = [errors](int line, const QString& message) { errors->append({line, message}); };

    for (const LogicalLine& line : logicalLines(text)) {
        const QString trimmed = line.text.trimmed();
        // A "#" later in a line is part of the text, not a comment.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']')) {
                fail(line.number, QStringLiteral("section header without \"]\""));
                continue;
            }
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (name == u"language") {
                section = Section::Language;
            } else if (name == u"strings") {
                section = Section::Strings;
            } else if (name.startsWith(u"form ") && isIdentifier(name.mid(5).trimmed())) {
                const QString className = name.mid(5).trimmed();
                if (formNames.contains(className.toUpper())) {
                    fail(line.number, QStringLiteral("form %1 appears twice").arg(className));
                }
                formNames.insert(className.toUpper());
                source.forms.append({className, {}});
                keysOfForm.clear();
                section = Section::Form;
            } else {
                fail(line.number, QStringLiteral("unknown section [%1]").arg(name));
                // After an unknown header, each following key line fails as text outside a section
                // until a valid header appears.
                section = Section::None;
            }
            continue;
        }
        // Only the first "=" splits, so a text may contain "=". The value is unescaped before the
        // section is looked at, so escape errors show up anywhere.
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0) {
            fail(line.number, QStringLiteral("expected \"key = text\""));
            continue;
        }
        const QString key = trimmed.left(equals).trimmed();
        QString problem;
        // Trimming happens before unescaping, which is why \s keeps a blank at either end.
        const auto value = unescapeLcfText(QStringView(trimmed).sliced(equals + 1).trimmed(), &problem);
        if (!value) {
            fail(line.number, problem);
            continue;
        }
        switch (section) {
        case Section::None:
            fail(line.number, QStringLiteral("text outside a section"));
            break;
        case Section::Language:
            if (key != u"id") {
                fail(line.number, QStringLiteral("unknown language setting \"%1\"").arg(key));
            } else if (const auto id = parseId(*value, 0xFFFF); id && *id > 0) {
                source.languageId = *id;
            } else {
                fail(line.number, QStringLiteral("language id must be a number from 1 to 65535"));
            }
            break;
        case Section::Strings:
            // A repeated id is reported, and the later text replaces the earlier one in the map.
            if (const auto id = parseId(key, 0xFFFF)) {
                if (source.strings.contains(*id)) {
                    fail(line.number, QStringLiteral("text %1 appears twice").arg(*id));
                }
                source.strings.insert(*id, *value);
            } else {
                fail(line.number, QStringLiteral("\"%1\" is no string-table id (0 to 65535)").arg(key));
            }
            break;
        case Section::Form: {
            // Without a dot the path is empty and fails isPropertyPath, which needs at least one
            // character. "Button1.Font.Name" gives component "Button1" and path "Font.Name".
            const qsizetype dot = key.indexOf(u'.');
            const QString component = key.left(dot);
            const QString path = dot < 0 ? QString() : key.mid(dot + 1);
            if (!isIdentifier(component) || !isPropertyPath(path)) {
                fail(line.number,
                     QStringLiteral("expected \"Component.Property = text\", got \"%1\"").arg(key));
                break;
            }
            // Both parts have been checked to be ASCII, so toLatin1 loses nothing.
            // "Button1.Caption" becomes "Button1-Caption", and duplicates are matched upper-cased.
            const QByteArray resourceKey = (component + u'-' + path).toLatin1();
            if (keysOfForm.contains(resourceKey.toUpper())) {
                fail(line.number, QStringLiteral("%1 appears twice in this form").arg(key));
            }
            keysOfForm.insert(resourceKey.toUpper());
            source.forms.last().entries.append({resourceKey, *value});
            break;
        }
        }
    }
    if (source.languageId == 0 && errors->size() == errorsBefore) {
        fail(0, QStringLiteral("no [language] section with an id"));
    }
    if (errors->size() != errorsBefore) {
        return std::nullopt;
    }
    return source;
}

// Position p is the index of source p. String ids land in a QMap and so come out ascending; forms
// keep the order in which their upper-cased names first appear. Form entries are matched
// case-insensitively, so "button1-caption" in a later source fills the same entry as
// "Button1-Caption", and the spelling from the first source is kept.
QByteArray buildLanguageFile(const QList<LcfSource>& sources) {
    const int count = int(sources.size());
    QList<int> languages;
    QMap<int, LcfWriter::Slots> strings;
    QList<QString> formOrder; // upper-case class names
    QHash<QString, QList<LcfWriter::FormEntry>> forms;
    for (int p = 0; p < count; ++p) {
        const LcfSource& source = sources.at(p);
        languages.append(source.languageId);
        for (auto it = source.strings.cbegin(); it != source.strings.cend(); ++it) {
            // Resizing to the fixed count on every visit gives a new id count empty positions;
            // positions of sources without this id stay default.
            LcfWriter::Slots& texts = strings[it.key()];
            texts.resize(count);
            texts[p] = it.value();
        }
        for (const LcfSource::Form& form : source.forms) {
            const QString name = form.className.toUpper();
            if (!forms.contains(name)) {
                formOrder.append(name);
            }
            QList<LcfWriter::FormEntry>& entries = forms[name];
            for (const auto& [key, text] : form.entries) {
                auto found =
                    std::find_if(entries.begin(), entries.end(), [&key](const LcfWriter::FormEntry& e) {
                        return e.key.compare(key, Qt::CaseInsensitive) == 0;
                    });
                if (found == entries.end()) {
                    entries.append({key, LcfWriter::Slots(count)});
                    found = entries.end() - 1;
                }
                found->texts[p] = text;
            }
        }
    }
    QList<LcfWriter::Resource> resources;
    // Resources go out with the header first, then the string tables by ascending id under their
    // decimal names, then the forms under their upper-case names.
    resources.append({QStringLiteral("LCHEADER"), LcfWriter::headerResource(languages)});
    for (auto it = strings.cbegin(); it != strings.cend(); ++it) {
        resources.append({QString::number(it.key()), LcfWriter::stringResource(it.value())});
    }
    for (const QString& name : formOrder) {
        resources.append({name, LcfWriter::formResource(forms.value(name), count, name.toLatin1())});
    }
    return LcfWriter::moduleImage(resources);
}

// Only a single digit between "#" signs counts as a placeholder. Sorting makes order irrelevant
// while count matters: "#1# of #2#" equals "#2# of #1#", but "%s %s" differs from "%s".
QStringList lcfPlaceholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("#[0-9]#|%s"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        found.append(it.next().captured());
    }
    found.sort();
    return found;
}

} // namespace kolvu
