/*
 * Sets the NET_DIR entry of an INI-style configuration text and leaves every other line's content
 * as it was. withNetDir splits the text into lines and notes whether CRLF is used. It then finds
 * the first section whose name matches [DRIVERS.PARADOX.INIT] and rewrites each NET_DIR line
 * inside it. If none was found, it inserts the entry at the end of that section or appends a new
 * section. Names are compared after normalized(), and the value is always written quoted by
 * quoted().
 */
#include "dravel/NetDirConfig.h"

#include <QList>

namespace dravel {

namespace {

const char* const kSection = "DRIVERS.PARADOX.INIT";
const char* const kKey = "NET_DIR";

// Names are read ignoring case and the separator between words (" ", "_", ".",
// or a blank the engine wrote as "%20").
QByteArray normalized(QByteArray name) {
    // Matching strips separators and upper-cases ASCII letters only, so "net_dir", "Net Dir" and
    // "NET%20DIR" all become "NETDIR"; bytes from 0x80 stay unchanged.
    name.replace("%20", "");
    QByteArray result;
    for (char c : name) {
        if (c != ' ' && c != '_' && c != '.' && c != '\t') {
            result.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        }
    }
    return result;
}

// "[name]" gives name; anything else no section.
bool sectionName(const QByteArray& line, QByteArray* name) {
    const QByteArray t = line.trimmed();
    // "[]" still counts as a section with an empty name, while a line with text after the closing
    // bracket is no section at all.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') {
        return false;
    }
    *name = t.mid(1, t.size() - 2);
    return true;
}

bool isKeyLine(const QByteArray& line, const QByteArray& wantedKey) {
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.front() == ';' || t.front() == '#') {
        return false;
    }
    const qsizetype equals = t.indexOf('=');
    // Only the text before the first '=' is the key; a line starting with '=' has no key and never
    // matches.
    return equals > 0 && normalized(t.left(equals)) == wantedKey;
}

QByteArray quoted(const QString& value) {
    QByteArray out = "\"";
    // Each UTF-8 byte is copied and a backslash or double quote gets a backslash before it, so
    // C:\a"b becomes "C:\\a\"b".
    for (char c : value.toUtf8()) {
        if (c == '\\' || c == '"') {
            out.append('\\');
        }
        out.append(c);
    }
    out.append('"');
    return out;
}

} // namespace

QString machineConfigPath() {
    const QString path = qEnvironmentVariable("KOLVU_ENGINE_CONFIG_SYSTEM");
    // An unset variable and an empty one both give the default path.
    return path.isEmpty() ? QStringLiteral("/etc/kolvu/kolvu-engine.ini") : path;
}

QString defaultDirectory() {
    return QStringLiteral("/var/lib/kolvu");
}

QString directoryProblem(const QString& directory) {
    // Counted in code points, so a character outside the Basic Multilingual Plane counts once, not
    // as the two UTF-16 units of QString::size().
    if (directory.toUcs4().size() > kMaxDirectoryLength) {
        return QStringLiteral("Das Verzeichnis ist länger als %1 Zeichen.").arg(kMaxDirectoryLength);
    }
    for (const QChar c : directory) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QStringLiteral("Das Verzeichnis enthält ein Steuerzeichen (etwa einen Zeilenumbruch).");
        }
    }
    return {};
}

QByteArray withNetDir(const QByteArray& config, const QString& directory) {
    // One CRLF anywhere makes every output line end in CRLF.
    const bool crlf = config.contains("\r\n");
    const QByteArray eol = crlf ? "\r\n" : "\n";
    QList<QByteArray> lines = config.split('\n');
    // A text ending in a line break splits into a trailing empty element; without dropping it, the
    // loop below would add a blank line. An empty config then becomes an empty list and gets just
    // the new section and entry.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast(); // the final line break
    }
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    const QByteArray wantedSection = normalized(kSection);
    const QByteArray wantedKey = normalized(kKey);
    const QByteArray value = quoted(directory);

    qsizetype sectionAt = -1;
    // Stays lines.size() when the section runs to the end of the text.
    qsizetype sectionEnd = lines.size(); // the line after the section's last entry
    bool written = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray name;
        if (sectionName(lines[i], &name)) {
            // Only the first header after the chosen section ends it; later sections of the same
            // name are not edited.
            if (sectionAt >= 0 && sectionEnd == lines.size()) {
                sectionEnd = i;
            }
            if (sectionAt < 0 && normalized(name) == wantedSection) {
                sectionAt = i;
            }
            continue;
        }
        if (sectionAt >= 0 && sectionEnd == lines.size() && isKeyLine(lines[i], wantedKey)) {
            // The key keeps its spelling; a second entry of it gets the value too.
            const QByteArray key = lines[i].left(lines[i].indexOf('=')).trimmed();
            lines[i] = key + '=' + value;
            written = true;
        }
    }
    if (!written) {
        const QByteArray entry = QByteArray(kKey) + '=' + value;
        if (sectionAt < 0) {
            // A blank line is added before the new section only when the text doesn't already end
            // in one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) {
                lines.append(QByteArray());
            }
            lines.append('[' + QByteArray(kSection) + ']');
            lines.append(entry);
        } else {
            // After the section's last entry, before the blank lines that part it from the next.
            qsizetype at = sectionEnd;
            // With the header at 0, an entry at 1, a blank at 2 and the next header at 3,
            // sectionEnd is 3, at steps back to 2, and the entry goes in at 2; it never moves
            // above the header's next line.
            while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty()) {
                --at;
            }
            lines.insert(at, entry);
        }
    }
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line + eol;
    }
    return out;
}

} // namespace dravel
