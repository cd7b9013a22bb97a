#pragma once
// Small language files and forms for the translation engine's tests.

#include "common/LcfWriter.h"

#include <QApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>

namespace kolvu::test {

// A QApplication for widget tests, made on first use.
void ensureApplication();

// A language file described by its parts; build() gives the module image.
struct LcfFixture {
    QList<int> languages{1031, 1033};
    quint32 flags = 0;
    QList<int> codePages; // non-empty: the header is "LCHEADE2"
    QMap<int, LcfWriter::Slots> strings;
    QMap<QString, QList<LcfWriter::FormEntry>> forms; // class name -> entries
    QList<LcfWriter::Resource> extra;                 // raw resources, as given

    // An English-only file with one message and one form entry.
    static LcfFixture english();
    QByteArray build() const;
};

// A form entry with a text only for the last language of a two-language file.
LcfWriter::FormEntry englishEntry(const char* key, const QString& text);

// A temporary folder set as the language folder for the test's lifetime.
class LanguageFolder {
public:
    LanguageFolder();
    ~LanguageFolder();
    QString path() const { return m_dir.path(); }
    // Writes bytes as "vudadov.lcf" (or another name) into the folder.
    void write(const QByteArray& bytes, const QString& name = QStringLiteral("vudadov.lcf")) const;

private:
    QTemporaryDir m_dir;
};

} // namespace kolvu::test
