#pragma once
// One open language file: its header, its message texts and its form entries.

#include "common/PeResources.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace kolvu {

// One translated property of a form: "Button1-Caption" gives Button1 and Caption.
struct LcfFormEntry {
    QString component;
    QString propertyPath;
    QString text;
};

// A language file opened for one of its languages. Reading never trusts the file:
// a damaged part gives no text, the program's own text stays. Every text of the
// language is decoded once when the file is opened; a file that asks to decode
// more than it could hold (entries that share one large text) is refused whole.
class TLcf {
public:
    enum class HeaderKind { LcHeader, LcHeade2 };
    // Results as LoadLanguageFile reports them.
    static constexpr int Loaded = 1;
    static constexpr int LanguageMissing = 0;
    static constexpr int Invalid = -1;
    // Larger files are refused unread.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    // What one file may decode: a sound file decodes each of its texts once, far below this.
    static qint64 decodeBudget(qint64 fileSize) { return 2 * fileSize + 1024 * 1024; }

    // The file for languageId; *result is Loaded, LanguageMissing or Invalid, and the
    // object exists only for Loaded.
    static std::unique_ptr<TLcf> fromBytes(const QByteArray& bytes, int languageId, int* result);
    static std::unique_ptr<TLcf> fromFile(const QString& path, int languageId, int* result);

    HeaderKind headerKind() const { return m_headerKind; }
    QList<int> languages() const { return m_languages; }
    int languageId() const { return m_languageId; }
    int position() const { return m_position; }
    // The language's slot in string resources: its position, plus one when flag bit 0 is set.
    int stringSlot() const { return m_stringSlot; }
    int codePage() const { return m_codePage; }

    // The file's text for a string-table id in the current language; nullopt when the
    // file has none (no resource, a negative length, or a slot outside the resource).
    std::optional<QString> text(int stringId) const;
    // Ids of the string resources the file holds (names that are decimal numbers).
    QList<int> stringIds() const;
    // Entries of a class resource ("TOMMAIN") that carry a text for the current
    // language, in file order; nullopt when the file has no resource for the class.
    std::optional<QList<LcfFormEntry>> formEntries(const QString& className) const;

private:
    TLcf() = default;
    // Decodes the texts of the current language; false when the budget runs out.
    bool decodeAll(const PeResources& resources, qint64 budget);

    QHash<int, QString> m_texts;                 // string id -> text
    QList<int> m_stringIds;                      // every string resource, with a text or not
    QHash<QString, QList<LcfFormEntry>> m_forms; // upper-case class name -> entries
    HeaderKind m_headerKind = HeaderKind::LcHeader;
    QList<int> m_languages;
    int m_languageId = 0;
    int m_position = 0;
    int m_stringSlot = 0;
    int m_codePage = 0;
};

// The ANSI code page Windows uses by default for a language id; 0 when unknown.
int defaultAnsiCodePage(int languageId);

} // namespace kolvu
