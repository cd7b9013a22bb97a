#pragma once
// The one helper for text written in the sources: they are UTF-8, and
// QT_NO_CAST_FROM_ASCII (and care for umlauts) forbids the implicit way.

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace kolvu {

inline QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

inline QStringList utf8List(std::initializer_list<const char*> texts) {
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

} // namespace kolvu
