#pragma once
// Where a translated text goes: the widget adapters behind TranslateComponent.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace kolvu::lcf {

// One text of an object: a Qt property ("p:text"), a tab ("tab:2"), a column
// title ("header:1"), a string-list line ("item:0", "line:3") or a status panel ("panel:0").
struct TextSlot {
    QPointer<QObject> owner;
    QString key;
};

enum class PathError { None, BadNumber };

// Resolves a property path as the language file names it ("Caption", "Hint", "Items(2)",
// "Columns<1>.Title.Caption", "Panels<0>.Text", "MainButton.Caption" for a named
// part of a composed control) against a target object.
// nullopt when the path leads nowhere; *error says when a bracket held no number.
std::optional<TextSlot> resolveTextSlot(QObject* target, const QString& propertyPath,
                                        PathError* error = nullptr);

// The slot's current text; nullopt when it no longer exists (a line beyond the list's end).
std::optional<QString> readSlot(const TextSlot& slot);
// Writes the text; false when the slot does not exist.
bool writeSlot(const TextSlot& slot, const QString& text);

} // namespace kolvu::lcf
