#pragma once
// The one helper for text written in the sources: they are UTF-8, and
// QT_NO_CAST_FROM_ASCII (and care for umlauts) forbids the implicit way.

#include <QString>

namespace kolvu {

inline QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace kolvu
