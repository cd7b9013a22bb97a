#pragma once
// The readable source of a language file, as kept in the repository's languages folder.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

namespace kolvu {

// One language's texts: message texts by string-table id and per form class the
// texts of its components, keyed as the language file keys them ("Button1-Caption").
struct LcfSource {
    struct Form {
        QString className;
        QList<std::pair<QByteArray, QString>> entries; // in source order
    };
    int languageId = 0;
    QMap<int, QString> strings;
    QList<Form> forms;
};

struct LcfSourceError {
    int line = 0;
    QString message;
};

// Parses a source text. Format:
//   # comment                       (a line whose first non-blank is "#")
//   [language]  id = 1033
//   [strings]   64728 = text
//   [form TomMain]  Button1.Caption = text   (component, ".", property path)
// In texts \r \n \t are CR, LF, TAB, \s a blank (blanks at either end are dropped
// otherwise), \\ a backslash; a line ending in a single "\" goes on in the next line.
// nullopt, with *errors filled, when the text has mistakes.
std::optional<LcfSource> parseLcfSource(const QString& text, QList<LcfSourceError>* errors);

// Decodes the escapes above; nullopt with *error set for an unknown escape.
std::optional<QString> unescapeLcfText(QStringView raw, QString* error);

// The language file for the sources, one language position per source in their order;
// a text one language lacks is stored as "no text" for it.
QByteArray buildLanguageFile(const QList<LcfSource>& sources);

// The placeholders of a message text ("#1#", "%s"), sorted, for comparing translations.
QStringList lcfPlaceholders(const QString& text);

} // namespace kolvu
