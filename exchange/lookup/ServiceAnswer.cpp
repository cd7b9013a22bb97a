/*
 * Parses the whole answer into a flat list of elements in document order. Each element keeps its
 * own trimmed text and the index one past its last descendant. That index lets value(tag, sub)
 * search inside a single element. A document type declaration, a reader error, or input without
 * any element leaves the answer invalid and with no elements.
 */
#include "exchange/lookup/ServiceAnswer.h"

#include <QXmlStreamReader>

namespace kolvu {

ServiceAnswer ServiceAnswer::parse(const QByteArray& bytes) {
    ServiceAnswer answer;
    QXmlStreamReader reader(bytes);
    QList<int> open;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            answer.m_error = QStringLiteral("Die Antwort enthält eine Dokumenttyp-Deklaration und wird nicht "
                                            "gelesen.");
            answer.m_elements.clear();
            return answer;
        }
        if (token == QXmlStreamReader::StartElement) {
            sawRoot = true;
            open.append(int(answer.m_elements.size()));
            answer.m_elements.append({reader.name().toString(), QString(), 0});
        } else if (token == QXmlStreamReader::Characters && !open.isEmpty()) {
            // Text goes only to the innermost open element, so a parent's text leaves out its
            // children's text. Text split around a child is joined.
            answer.m_elements[open.last()].text += reader.text();
        } else if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            Element& element = answer.m_elements[open.takeLast()];
            element.text = element.text.trimmed();
            // Descendants were appended after this element, so the size now is one past the last
            // of them. For <ListPrice><Amount/><FormattedPrice/></ListPrice>, ListPrice at index 0
            // gets 3.
            element.endIndex = int(answer.m_elements.size());
        }
    }
    if (reader.hasError() || !sawRoot) {
        answer.m_error =
            QStringLiteral("Die Antwort des Webdienstes ist kein vollständiges XML-Dokument (%1).")
                .arg(reader.hasError() ? reader.errorString() : QStringLiteral("leer"));
        answer.m_elements.clear();
        return answer;
    }
    answer.m_valid = true;
    return answer;
}

int ServiceAnswer::find(const QString& name, int from, int to) const {
    for (int i = from; i < to; ++i) {
        if (m_elements[i].name == name) {
            return i;
        }
    }
    return -1;
}

QString ServiceAnswer::value(const QString& tag) const {
    const int index = find(tag, 0, int(m_elements.size()));
    return index < 0 ? QString() : m_elements[index].text;
}

QString ServiceAnswer::value(const QString& tag, const QString& sub) const {
    const int index = find(tag, 0, int(m_elements.size()));
    if (index < 0) {
        return {};
    }
    // Searches index+1 up to endIndex, the tag's descendants only, so a sub of the same name
    // elsewhere is not taken.
    const int inner = find(sub, index + 1, m_elements[index].endIndex);
    return inner < 0 ? m_elements[index].text : m_elements[inner].text;
}

QString ServiceAnswer::reflowed(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("><"), QStringLiteral(">\n<"));
    return text;
}

} // namespace kolvu
