// lcfgen: builds the language file "vudadov.lcf" from readable sources.
//
//   lcfgen [--check-ids german.tsv] -o vudadov.lcf source.txt [source.txt ...]
//
// Each source is one language (see LcfSource.h). With --check-ids every translated
// message must keep the placeholders of its German text; ids missing on either side
// are listed as warnings.

#include "tools/lcfgen/LcfSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {

// All messages share one stream on stderr; Qt::endl flushes it after each.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// The open error is printed here, so callers only need to return a failure.
std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << path << ": " << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// The German table: "<id> TAB <text>" per line, "#" comments, the same escapes.
std::optional<QMap<int, QString>> readGermanTable(const QString& path) {
    const auto text = readUtf8(path);
    if (!text) {
        return std::nullopt;
    }
    QMap<int, QString> table;
    const QStringList lines = text->split(u'\n');
    // Unlike sources, these lines are neither trimmed nor continued; the text after the first tab
    // is unescaped as it stands. The first bad line stops the whole read, and a repeated id keeps
    // the later text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        QString problem;
        const auto value =
            tab < 0 ? std::nullopt : kolvu::unescapeLcfText(QStringView(line).sliced(tab + 1), &problem);
        if (!ok || !value) {
            err() << path << ':' << i + 1 << ": bad line" << Qt::endl;
            return std::nullopt;
        }
        table.insert(id, *value);
    }
    return table;
}

// Only string-table texts are checked, not form texts. An id missing from the German table only
// warns, while a placeholder mismatch makes the result false. German ids without a translation are
// listed together on one line and do not count as a failure.
bool checkIds(const QString& sourcePath, const kolvu::LcfSource& source, const QMap<int, QString>& german) {
    bool good = true;
    for (auto it = source.strings.cbegin(); it != source.strings.cend(); ++it) {
        if (!german.contains(it.key())) {
            // The German table lacks it (or the id is mistyped): worth a look, not a stop.
            err() << sourcePath << ": warning: text " << it.key() << " has no German text" << Qt::endl;
        } else if (kolvu::lcfPlaceholders(it.value()) != kolvu::lcfPlaceholders(german.value(it.key()))) {
            err() << sourcePath << ": text " << it.key() << " does not keep the placeholders "
                  << kolvu::lcfPlaceholders(german.value(it.key())).join(u' ') << Qt::endl;
            good = false;
        }
    }
    QStringList missing;
    for (auto it = german.cbegin(); it != german.cend(); ++it) {
        if (!source.strings.contains(it.key())) {
            missing.append(QString::number(it.key()));
        }
    }
    if (!missing.isEmpty()) {
        err() << sourcePath
              << ": German texts without a translation (they stay German): " << missing.join(u' ')
              << Qt::endl;
    }
    return good;
}

int usage() {
    err() << "usage: lcfgen [--check-ids german.tsv] -o output.lcf source.txt..." << Qt::endl;
    return 2;
}

} // namespace

// "-o" or "--check-ids" given last without a value falls through to the dash test and prints the
// usage. Repeating an option keeps its last value. Exit codes: 2 for usage, 1 for any other
// failure, 0 when the file was written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString output;
    QString germanPath;
    QStringList inputs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == u"--check-ids" && i + 1 < args.size()) {
            germanPath = args[++i];
        } else if (args[i].startsWith(u'-')) {
            return usage();
        } else {
            inputs.append(args[i]);
        }
    }
    if (output.isEmpty() || inputs.isEmpty()) {
        return usage();
    }
    std::optional<QMap<int, QString>> german;
    // The German table is read before any source, so a bad table ends the run before parsing
    // begins.
    if (!germanPath.isEmpty() && !(german = readGermanTable(germanPath))) {
        return 1;
    }

    QList<kolvu::LcfSource> sources;
    QSet<int> languages;
    bool good = true;
    // A file that cannot be read stops the run at once, while parse mistakes in every source are
    // printed before the run gives up.
    for (const QString& path : inputs) {
        const auto text = readUtf8(path);
        if (!text) {
            return 1;
        }
        QList<kolvu::LcfSourceError> errors;
        const auto source = kolvu::parseLcfSource(*text, &errors);
        for (const kolvu::LcfSourceError& e : errors) {
            err() << path << ':' << e.line << ": " << e.message << Qt::endl;
        }
        if (!source) {
            good = false;
            continue;
        }
        // A repeated language id is reported and the source still appended, but good turns false,
        // so no file is written.
        if (languages.contains(source->languageId)) {
            err() << path << ": language " << source->languageId << " is given twice" << Qt::endl;
            good = false;
        }
        languages.insert(source->languageId);
        if (german && !checkIds(path, *source, *german)) {
            good = false;
        }
        sources.append(*source);
    }
    if (!good) {
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed
    // write leaves an existing output file as it was.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(kolvu::buildLanguageFile(sources)) < 0 ||
        !file.commit()) {
        err() << output << ": " << file.errorString() << Qt::endl;
        return 1;
    }
    return 0;
}
