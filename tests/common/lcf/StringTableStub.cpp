// Stand-in for the string table while its implementation is not in this tree:
// two German texts and the override hook the translation engine installs.

#include "common/StringTable.h"

#include <QHash>

namespace kolvu {

namespace {

StringOverride& currentOverride() {
    static StringOverride hook;
    return hook;
}

const QHash<int, QString>& table() {
    static const QHash<int, QString> texts{
        {64662, QStringLiteral("Marbo Büchereiverwaltung")},
        {64728,
         QStringLiteral("Kolvu kann nicht gleichzeitig zweimal auf dem selben Computer gestartet werden!")},
    };
    return texts;
}

}  // namespace

QString S(int id) {
    if (currentOverride()) {
        if (auto text = currentOverride()(id)) {
            return *text;
        }
    }
    return builtinText(id);
}

QString builtinText(int id) {
    return table().value(id);
}

bool hasBuiltinText(int id) {
    return table().contains(id);
}

QString fillPlaceholders(const QString& text, const QString& p1, const QString& p2) {
    QString out = text;
    return out.replace(QStringLiteral("#1#"), p1).replace(QStringLiteral("#2#"), p2);
}

void setStringOverride(StringOverride hook) {
    currentOverride() = std::move(hook);
}

}  // namespace kolvu
