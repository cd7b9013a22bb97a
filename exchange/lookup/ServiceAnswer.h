#pragma once
// An answer of the product-data service read as untrusted XML: a document type
// declaration (and with it every entity bomb) is refused, the predefined and
// numeric character references are decoded, and values are found by element name.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kolvu {

class ServiceAnswer {
public:
    ServiceAnswer() = default;
    // Reads the bytes; an answer that is not well-formed XML is invalid and has no values.
    static ServiceAnswer parse(const QByteArray& bytes);

    bool isValid() const { return m_valid; }
    // Why the answer could not be read (German); empty when valid.
    QString error() const { return m_error; }

    // The text of the first element of that name (names without angle brackets);
    // empty when there is none or it holds elements only.
    QString value(const QString& tag) const;
    // The text of the first element named sub inside the first element named tag;
    // without such an element, the text of tag itself.
    QString value(const QString& tag, const QString& sub) const;

    // The received text with one element per line, for the protocol shown to the user.
    static QString reflowed(const QByteArray& bytes);

private:
    struct Element {
        QString name;
        QString text; // the element's own text, decoded and trimmed
        int endIndex; // one past its last descendant
    };
    int find(const QString& name, int from, int to) const;

    bool m_valid = false;
    QString m_error;
    QList<Element> m_elements; // in document order
};

} // namespace kolvu
