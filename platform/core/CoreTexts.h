#pragma once
// The core layer's texts that users see, by string-table id with the German
// text built in (see platform/core/TextSource.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace kolvu {

namespace coretxt {
constexpr int CsvNotWritten = 61250; // "Die Datei #1# konnte nicht geschrieben werden: #2#"
} // namespace coretxt

// The text of the id with its values filled in.
QString coreText(int id, const QStringList& values = {});
// The German text built in (empty for an id the layer does not have).
QString builtinCoreText(int id);
// The ids it has texts for.
QList<int> coreTextIds();

} // namespace kolvu
