/*
 * Turns a language file's property path into a TextSlot and reads or writes the text behind it.
 * resolveTextSlot parses the dotted path into elements and walks named children, item-view columns
 * or status-bar panels. It then builds a key whose prefix ("p", "list", "tab", "header", "item",
 * "line", "panel") tells readSlot and writeSlot which widget API to use. A slot holds only a
 * guarded owner pointer and that string key, so each read re-checks the owner and the index when
 * it is called. writeSlot calls readSlot first and writes only when the slot still exists; that
 * check is what lets its casts and indexing skip their own tests.
 */
#include "common/LcfTargets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>

namespace kolvu::lcf {

namespace {

// None for a plain name, Angle for "<n>" collection elements (Columns, Panels), Round for "(n)"
// list lines; resolveTextSlot accepts Round only on the last element.
enum class Bracket { None, Angle, Round };

// One dot-separated part of a path: "Columns<1>" gives name "columns", bracket Angle, index 1;
// without brackets the index stays -1.
struct Element {
    QString name; // lower case
    Bracket bracket = Bracket::None;
    int index = -1;
};

// Accepts one to nine ASCII digits and nothing else, so there is no sign and the value always fits
// an int (at most 999999999); "", "-1", "1x" and "1234567890" give nullopt.
std::optional<int> parseIndex(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 9) {
        return std::nullopt;
    }
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    return digits.toInt();
}

// The first '<' or '(' in a part opens its index, and the part must end with the matching closer:
// "Items(2)" gives items, Round, 2, while "Items(2" and "Items<2)" fail. Only a bracket holding no
// number sets BadNumber; an unclosed bracket or an empty name fails with *error left as it was.
// Names are lowered here, which is why the rest of the file compares them with lower-case
// literals. An empty path splits into one empty part and fails.
std::optional<QList<Element>> parsePath(const QString& path, PathError* error) {
    QList<Element> elements;
    for (const QString& part : path.split(u'.')) {
        Element e;
        qsizetype open = -1;
        for (qsizetype c = 0; c < part.size() && open < 0; ++c) {
            if (part.at(c) == u'<' || part.at(c) == u'(') {
                open = c;
            }
        }
        if (open < 0) {
            e.name = part.toLower();
        } else {
            const QChar close = part.at(open) == u'<' ? u'>' : u')';
            if (!part.endsWith(close)) {
                return std::nullopt;
            }
            // Text between the brackets: for "Items(2)" open is 5 and the size is 8, so this
            // slices one character from 6, giving "2".
            const auto index = parseIndex(QStringView(part).sliced(open + 1, part.size() - open - 2));
            if (!index) {
                if (error) {
                    *error = PathError::BadNumber;
                }
                return std::nullopt;
            }
            e.name = part.left(open).toLower();
            e.bracket = close == u'>' ? Bracket::Angle : Bracket::Round;
            e.index = *index;
        }
        if (e.name.isEmpty()) {
            return std::nullopt;
        }
        elements.append(e);
    }
    return elements;
}

// A writable text property of the object whose name matches, ignoring case.
std::optional<QString> textProperty(const QObject* object, const QString& lowerName, int type) {
    // Only writable properties whose meta type id equals type (QString or QStringList) can match.
    // The first match in meta-object order wins, and its exact spelling is returned, so the key
    // later passes the real name to property() and setProperty().
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.isWritable() && p.typeId() == type &&
            QString::fromLatin1(p.name()).compare(lowerName, Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(p.name());
        }
    }
    return std::nullopt;
}

// Key of a Qt property named in this file, e.g. "p:windowTitle".
TextSlot property(QObject* owner, const char* name) {
    return {owner, QStringLiteral("p:") + QString::fromLatin1(name)};
}

// Key of an indexed text, e.g. kind "tab" with index 2 gives "tab:2".
TextSlot indexed(QObject* owner, const char* kind, int index) {
    return {owner, QString::fromLatin1(kind) + u':' + QString::number(index)};
}

// The tab widget and index of a page of a tab widget.
std::optional<std::pair<QTabWidget*, int>> tabOf(QObject* object) {
    // A tab page is parented to a QStackedWidget whose own parent is the QTabWidget; indexOf
    // rejects a widget in such a stack that is not one of that tab widget's pages.
    auto* page = qobject_cast<QWidget*>(object);
    QWidget* stack = page ? page->parentWidget() : nullptr;
    auto* tabs = stack && qobject_cast<QStackedWidget*>(stack)
                     ? qobject_cast<QTabWidget*>(stack->parentWidget())
                     : nullptr;
    if (!tabs || tabs->indexOf(page) < 0) {
        return std::nullopt;
    }
    return std::pair{tabs, int(tabs->indexOf(page))};
}

// The language file's scalar text properties on Qt's widgets.
std::optional<TextSlot> scalarSlot(QObject* object, const QString& name) {
    // A writable QString property with the same name wins first, so the mappings below apply only
    // when the object has none. For "caption" the order matters: a tab page yields its tab text
    // before any other test, and a group box or menu keeps its title even when it is a window,
    // because the casts come before the isWindow test. Other objects fall back to any writable
    // "text" property.
    if (auto own = textProperty(object, name, QMetaType::QString)) {
        return TextSlot{object, QStringLiteral("p:") + *own};
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (name == u"caption") {
        if (auto tab = tabOf(object)) {
            return indexed(tab->first, "tab", tab->second);
        }
        if (qobject_cast<QGroupBox*>(object) || qobject_cast<QMenu*>(object)) {
            return property(object, "title");
        }
        if (qobject_cast<QAbstractButton*>(object) || qobject_cast<QLabel*>(object) ||
            qobject_cast<QAction*>(object)) {
            return property(object, "text");
        }
        if (widget && (widget->isWindow() || qobject_cast<QDockWidget*>(widget))) {
            return property(object, "windowTitle");
        }
        if (textProperty(object, QStringLiteral("text"), QMetaType::QString)) {
            return property(object, "text");
        }
        return std::nullopt;
    }
    // "Hint" maps to toolTip on any widget or action, "Text" on a combo box to its currentText,
    // and "Title" to windowTitle only on top-level windows.
    if (name == u"hint" && (widget || qobject_cast<QAction*>(object))) {
        return property(object, "toolTip");
    }
    if (name == u"text" && qobject_cast<QComboBox*>(object)) {
        return property(object, "currentText");
    }
    if (name == u"title" && widget && widget->isWindow()) {
        return property(object, "windowTitle");
    }
    return std::nullopt;
}

// Line n of a string-list property ("Items(2)", "Lines(0)", "Tabs(1)").
std::optional<TextSlot> listSlot(QObject* object, const QString& name, int n) {
    // The items test accepts any QWidget, so every widget gets an "item" slot here; readSlot
    // decides later whether it has such an item, falling back to direct radio-button children for
    // anything that is not a combo box or list widget.
    if (name == u"items" && (qobject_cast<QComboBox*>(object) || qobject_cast<QListWidget*>(object) ||
                             qobject_cast<QButtonGroup*>(object) || qobject_cast<QWidget*>(object))) {
        return indexed(object, "item", n);
    }
    if (name == u"lines" && (qobject_cast<QPlainTextEdit*>(object) || qobject_cast<QTextEdit*>(object))) {
        return indexed(object, "line", n);
    }
    if (name == u"tabs" && (qobject_cast<QTabWidget*>(object) || qobject_cast<QTabBar*>(object))) {
        return indexed(object, "tab", n);
    }
    // Any other string-list property is addressed by its name and line: "Strings(3)" on a matching
    // property gives "list:<real name>:3".
    if (auto own = textProperty(object, name, QMetaType::QStringList)) {
        return TextSlot{object, QStringLiteral("list:") + *own + u':' + QString::number(n)};
    }
    return std::nullopt;
}

// Items of a button group are its buttons in the group's order; for any other owner they are its
// direct QRadioButton children in child order, so radio buttons nested deeper are not counted.
QList<QAbstractButton*> radioButtons(QObject* owner) {
    if (auto* group = qobject_cast<QButtonGroup*>(owner)) {
        return group->buttons();
    }
    QList<QAbstractButton*> buttons;
    for (QRadioButton* b : owner->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        buttons.append(b);
    }
    return buttons;
}

// Panel n is the owner's nth direct QLabel child in child order.
QList<QLabel*> statusPanels(QObject* owner) {
    return owner->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

// A multi-line edit's text as lines, with a setter for the whole text.
struct Lines {
    QStringList lines;
    std::function<void(const QString&)> set;
};

// An empty edit splits into one empty line, so "Lines(0)" exists on it. The setter replaces the
// whole document with plain text, so writing one line rewrites all of them.
std::optional<Lines> editLines(QObject* owner) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(owner)) {
        return Lines{edit->toPlainText().split(u'\n'), [edit](const QString& t) { edit->setPlainText(t); }};
    }
    if (auto* edit = qobject_cast<QTextEdit*>(owner)) {
        return Lines{edit->toPlainText().split(u'\n'), [edit](const QString& t) { edit->setPlainText(t); }};
    }
    return std::nullopt;
}

// A direct child of the object by name, ignoring case.
QObject* namedChild(QObject* object, const QString& lowerName) {
    // Searches one level only: each non-final path element descends to a direct child, and the
    // first match in children() order is taken.
    for (QObject* child : object->children()) {
        if (child->objectName().compare(lowerName, Qt::CaseInsensitive) == 0) {
            return child;
        }
    }
    return nullptr;
}

// A slot key taken apart: "p" uses only name, "list" uses name and index, every other kind only
// index.
struct Key {
    QString kind;
    QString name; // property name of "p:" and "list:"
    int index = -1;
};

// "list:items:3" gives kind list, name items, index 3; "tab:2" gives kind tab, index 2. Keys come
// from property(), indexed() and the list key in listSlot, so every part this reads is present.
Key splitSlotKey(const QString& key) {
    const QStringList parts = key.split(u':');
    Key k{parts.value(0), {}, -1};
    if (k.kind == u"p") {
        k.name = parts.value(1);
    } else if (k.kind == u"list") {
        k.name = parts.value(1);
        k.index = parts.value(2).toInt();
    } else {
        k.index = parts.value(1).toInt();
    }
    return k;
}

} // namespace

// *error is reset first, so a caller sees BadNumber only when this call's path held a bracket
// without a number.
std::optional<TextSlot> resolveTextSlot(QObject* target, const QString& propertyPath, PathError* error) {
    if (error) {
        *error = PathError::None;
    }
    const auto elements = parsePath(propertyPath, error);
    if (!target || !elements) {
        return std::nullopt;
    }
    // Where the walk stands: the object itself, a grid column, its title or a status panel.
    enum class At { Object, Column, ColumnTitle, Panel } at = At::Object;
    int index = -1;
    // Each element but the last moves the walk: Columns<n> on an item view, Panels<n> on a status
    // bar, Title after a column, or a plain name that selects a direct child; anything else fails.
    // The last element picks the slot. Example: "Columns<1>.Title.Caption" on a tree view goes
    // Column with index 1, then ColumnTitle, then gives "header:1".
    for (qsizetype i = 0; i < elements->size(); ++i) {
        const Element& e = elements->at(i);
        const bool last = i == elements->size() - 1;
        if (!last) {
            if (e.bracket == Bracket::Round) {
                return std::nullopt;
            }
            if (at == At::Object && e.name == u"columns" && e.bracket == Bracket::Angle &&
                qobject_cast<QAbstractItemView*>(target)) {
                at = At::Column;
                index = e.index;
            } else if (at == At::Object && e.name == u"panels" && e.bracket == Bracket::Angle &&
                       qobject_cast<QStatusBar*>(target)) {
                at = At::Panel;
                index = e.index;
            } else if (at == At::Column && e.name == u"title" && e.bracket == Bracket::None) {
                at = At::ColumnTitle;
            } else if (QObject* part = at == At::Object && e.bracket == Bracket::None
                                           ? namedChild(target, e.name)
                                           : nullptr) {
                // An object property of a composed control ("MenuButton1-MainButton.Caption").
                target = part;
            } else {
                return std::nullopt;
            }
            continue;
        }
        // "Columns<1>.Caption" also reaches the header, since both Column and ColumnTitle accept a
        // final Caption.
        if (at == At::Column || at == At::ColumnTitle) {
            if (e.name == u"caption" && e.bracket == Bracket::None) {
                return indexed(target, "header", index);
            }
            return std::nullopt;
        }
        if (at == At::Panel) {
            if (e.name == u"text" && e.bracket == Bracket::None) {
                return indexed(target, "panel", index);
            }
            return std::nullopt;
        }
        // A round bracket at the end names a list line; an angle bracket at the end addresses no
        // text.
        if (e.bracket == Bracket::Round) {
            return listSlot(target, e.name, e.index);
        }
        if (e.bracket == Bracket::Angle) {
            return std::nullopt;
        }
        return scalarSlot(target, e.name);
    }
    // parsePath always yields at least one element, so the loop returns before reaching here.
    return std::nullopt;
}

// The owner is a QPointer, so a destroyed object gives nullopt. For "p" an invalid QVariant means
// no such property; every indexed kind rejects a negative index before touching a widget.
std::optional<QString> readSlot(const TextSlot& slot) {
    QObject* owner = slot.owner.data();
    if (!owner) {
        return std::nullopt;
    }
    const Key k = splitSlotKey(slot.key);
    if (k.kind == u"p") {
        const QVariant value = owner->property(k.name.toLatin1().constData());
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    if (k.index < 0) {
        return std::nullopt;
    }
    if (k.kind == u"list") {
        const QStringList list = owner->property(k.name.toLatin1().constData()).toStringList();
        return k.index < list.size() ? std::optional<QString>(list.at(k.index)) : std::nullopt;
    }
    if (k.kind == u"tab") {
        if (auto* tabs = qobject_cast<QTabWidget*>(owner); tabs && k.index < tabs->count()) {
            return tabs->tabText(k.index);
        }
        if (auto* bar = qobject_cast<QTabBar*>(owner); bar && k.index < bar->count()) {
            return bar->tabText(k.index);
        }
        return std::nullopt;
    }
    // Column titles are the model's horizontal DisplayRole header data; a view without a model
    // gives nullopt.
    if (k.kind == u"header") {
        auto* view = qobject_cast<QAbstractItemView*>(owner);
        QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!model || k.index >= model->columnCount()) {
            return std::nullopt;
        }
        return model->headerData(k.index, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    if (k.kind == u"item") {
        if (auto* combo = qobject_cast<QComboBox*>(owner)) {
            return k.index < combo->count() ? std::optional<QString>(combo->itemText(k.index)) : std::nullopt;
        }
        if (auto* list = qobject_cast<QListWidget*>(owner)) {
            return k.index < list->count() ? std::optional<QString>(list->item(k.index)->text())
                                           : std::nullopt;
        }
        // Button groups and any other owner fall back to radio buttons, counted as radioButtons
        // does.
        const auto buttons = radioButtons(owner);
        return k.index < buttons.size() ? std::optional<QString>(buttons.at(k.index)->text()) : std::nullopt;
    }
    if (k.kind == u"line") {
        const auto lines = editLines(owner);
        return lines && k.index < lines->lines.size() ? std::optional<QString>(lines->lines.at(k.index))
                                                      : std::nullopt;
    }
    if (k.kind == u"panel") {
        const auto panels = statusPanels(owner);
        return k.index < panels.size() ? std::optional<QString>(panels.at(k.index)->text()) : std::nullopt;
    }
    return std::nullopt;
}

// Passing readSlot proves the owner is alive, the kind's widget cast succeeds and the index is in
// range, so the casts, at() and [] below are not checked again. The result is setProperty's for
// properties and lists and setHeaderData's for headers (a model may refuse); the other kinds
// report true.
bool writeSlot(const TextSlot& slot, const QString& text) {
    if (!readSlot(slot)) {
        return false;
    }
    QObject* owner = slot.owner.data();
    const Key k = splitSlotKey(slot.key);
    if (k.kind == u"p") {
        return owner->setProperty(k.name.toLatin1().constData(), text);
    }
    if (k.kind == u"list") {
        const QByteArray name = k.name.toLatin1();
        QStringList list = owner->property(name.constData()).toStringList();
        // A QStringList property can only be set whole, so a copy is changed in one line and
        // written back.
        list[k.index] = text;
        return owner->setProperty(name.constData(), list);
    }
    if (k.kind == u"tab") {
        if (auto* tabs = qobject_cast<QTabWidget*>(owner)) {
            tabs->setTabText(k.index, text);
        } else {
            // readSlot found this owner to be a tab widget or a tab bar, so the cast cannot be
            // null here.
            qobject_cast<QTabBar*>(owner)->setTabText(k.index, text);
        }
        return true;
    }
    if (k.kind == u"header") {
        return qobject_cast<QAbstractItemView*>(owner)->model()->setHeaderData(k.index, Qt::Horizontal, text,
                                                                               Qt::DisplayRole);
    }
    if (k.kind == u"item") {
        if (auto* combo = qobject_cast<QComboBox*>(owner)) {
            combo->setItemText(k.index, text);
        } else if (auto* list = qobject_cast<QListWidget*>(owner)) {
            list->item(k.index)->setText(text);
        } else {
            radioButtons(owner).at(k.index)->setText(text);
        }
        return true;
    }
    if (k.kind == u"line") {
        auto lines = editLines(owner);
        // The other lines keep their text; the joined text replaces the edit's whole content.
        lines->lines[k.index] = text;
        lines->set(lines->lines.join(u'\n'));
        return true;
    }
    if (k.kind == u"panel") {
        statusPanels(owner).at(k.index)->setText(text);
        return true;
    }
    return false;
}

} // namespace kolvu::lcf
