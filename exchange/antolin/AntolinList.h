#pragma once
// The title list of the reading-promotion service as the match reads it: text
// lines, the first a header, each further one a title in double-quoted fields
// separated by semicolons. The file may be UTF-8 or Windows-1252.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace kolvu {

// Where the match finds each field of a line (positions from 0). The ISBN, EAN,
// date and read-count positions are those the column check chose.
struct AntolinColumns {
    int autor = 0;
    int titel = 1;
    int verlag = 2;
    int isbn = 3;
    int datum = 4;
    int klasse = 5;
    int anzahl = 6;
    int ean = 7;
    int isbn13 = 8;
};

class AntolinList {
public:
    // The fields a title line must have (0 to 8), and those the choice boxes offer (0 to 10).
    static constexpr int kFieldsNeeded = 9;
    static constexpr int kFieldsOffered = 11;
    // A larger file is no title list.
    static constexpr qint64 kMaxBytes = 128 * 1024 * 1024;
    // The three-character separator of quoted fields: '";"'.
    static QString separator();

    // The file's lines; std::nullopt with the reason in *error when it is
    // missing, cannot be read or is too large.
    static std::optional<AntolinList> fromFile(const QString& path, QString* error);
    static AntolinList fromBytes(const QByteArray& bytes);
    // UTF-8 (a byte-order mark dropped) when the bytes are valid UTF-8, else Windows-1252.
    static QString decode(const QByteArray& bytes);

    const QStringList& lines() const { return m_lines; }
    // Lines with the header; a line break at the very end adds none.
    int lineCount() const { return int(m_lines.size()); }
    // Field index of line number `line` (0 is the header); "" when either is missing.
    QString field(int line, int index) const;
    // The fields of a line (0 for an empty one).
    int fieldCount(int line) const;
    // The fields 0 to 10 of the header, the choice boxes' items.
    QStringList headerFields() const;
    // Why the match cannot read the list (no title below the header, a header
    // with too few fields); std::nullopt when it can.
    std::optional<QString> problem() const;

private:
    QStringList m_lines;
};

} // namespace kolvu
