/*
 * Keeps one open language file in a global and lets the string table take its texts through an
 * override for as long as it is open. LoadLanguageFile records the path, language, size and
 * modification time of each load together with its result, so a repeated call for an unchanged
 * file neither reads nor parses it again. TranslateComponent gathers the file's entries for a
 * form's class and its ancestors, finds each named object the form owns and writes the text
 * through an lcf text slot. It keeps the replaced design text in a dynamic property on that
 * object, so that restoreDesignTexts can put it back later. applyLanguage runs these steps in
 * order: restore, load, translate.
 */
#include "common/Translate.h"

#include "common/Lcf.h"
#include "common/LcfTargets.h"
#include "common/StringTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <QtDebug>

namespace kolvu {

namespace {

// The open file. A plain pointer on purpose: the string table may still ask for a
// text while static objects are destroyed at exit.
TLcf* g_current = nullptr;
// Empty until setLanguageFolder sets it; while empty, languageFolder gives the program's own
// folder.
QString g_folder;

// The file of the last load as it was on disk, and what the load gave: each
// activation asks again, and an unchanged file is not read and parsed again.
struct LoadedFile {
    QString path;
    int languageId = 0;
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    // Stays Invalid until a load stores what TLcf::fromFile reported.
    int result = TLcf::Invalid;

    static LoadedFile of(const QString& path, int languageId) {
        const QFileInfo info(path);
        return {path, languageId, info.exists(), info.size(), info.lastModified(), TLcf::Invalid};
    }
    // The result is left out of the comparison, so a file that was missing and is still missing
    // matches, and its failure is given again without another attempt.
    bool sameFile(const LoadedFile& other) const {
        return path == other.path && languageId == other.languageId && exists == other.exists &&
               size == other.size && modified == other.modified;
    }
};
// Empty before the first load and after an unload; it is kept after a failed load, so the failure
// is cached as well.
std::optional<LoadedFile> g_loaded;

// Per object, the texts TranslateComponent replaced: slot key -> [design text, written text].
constexpr char kDesignTexts[] = "_kolvu_designTexts";

// Installed as the string override only while g_current is set; with no file open it gives
// nullopt.
std::optional<QString> fileText(int id) {
    return g_current ? g_current->text(id) : std::nullopt;
}

// Only a name inside languageFolder() passes: "x.lcf" is accepted, while "../x.lcf" and
// "sub\\x.lcf" are rejected.
bool isBareFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

// The form and what it owns, form first. A child window (another form, a dialog)
// counts itself but not its contents; menus belong to their window.
QList<QObject*> ownedObjects(QObject* root) {
    // Breadth-first: the list grows while it is walked, so an index is used rather than a
    // range-for, whose iterators the appends could invalidate.
    QList<QObject*> objects{root};
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QObject* parent = objects.at(i);
        const auto* widget = qobject_cast<const QWidget*>(parent);
        // With i > 0 the form's own children are still listed, even though the form is itself a
        // window.
        if (i > 0 && widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget)) {
            continue;
        }
        for (QObject* child : parent->children()) {
            objects.append(child);
        }
    }
    return objects;
}

// Resource name of a class: its name without namespace, in upper case.
QString resourceName(const QMetaObject* meta) {
    const QString name = QString::fromLatin1(meta->className());
    // For example, "kolvu::TMainForm" gives "TMAINFORM"; with no colon, lastIndexOf gives -1 and
    // the whole name is kept.
    return name.mid(name.lastIndexOf(u':') + 1).toUpper();
}

void writeRemembering(const lcf::TextSlot& slot, const QString& text) {
    const auto current = lcf::readSlot(slot);
    if (!current || *current == text) {
        return;
    }
    QObject* owner = slot.owner.data();
    QVariantMap saved = owner->property(kDesignTexts).toMap();
    const QStringList before = saved.value(slot.key).toStringList();
    // When an earlier translation already recorded a pair, its first entry (the design text) is
    // kept, so switching between two languages never records a translation as the design text.
    const QString design = before.size() == 2 ? before.first() : *current;
    // The pair is recorded only after a successful write, so restoreDesignTexts never finds a text
    // that was not written.
    if (lcf::writeSlot(slot, text)) {
        saved.insert(slot.key, QStringList{design, text});
        owner->setProperty(kDesignTexts, saved);
    }
}

} // namespace

QString languageFileName() {
    return QStringLiteral("vudadov.lcf");
}

QString languageFolder() {
    if (!g_folder.isEmpty()) {
        return g_folder;
    }
    // Without an application instance the result is empty, and LoadLanguageFile then fails.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void setLanguageFolder(const QString& folder) {
    g_folder = folder;
}

int LoadLanguageFile(const QString& fileName, int languageId) {
    const QString folder = languageFolder();
    // A rejected request also closes whatever file was open, so no stale texts remain in use.
    if (!isBareFileName(fileName) || folder.isEmpty()) {
        unloadLanguageFile();
        return TLcf::Invalid;
    }
    LoadedFile file = LoadedFile::of(QDir(folder).filePath(fileName), languageId);
    // A cache hit returns the recorded result, failures included, without touching the disk. When
    // a file is open, the override is set to fileText again.
    if (g_loaded && g_loaded->sameFile(file)) {
        if (g_current) {
            setStringOverride(&fileText);
        }
        return g_loaded->result;
    }
    // Closing first means that a failed parse leaves no file open. The unload also clears
    // g_loaded, which is set again further down.
    unloadLanguageFile();
    std::unique_ptr<TLcf> lcf = TLcf::fromFile(file.path, languageId, &file.result);
    if (file.result == TLcf::Loaded && lcf) {
        // Ownership moves to the raw global; only unloadLanguageFile deletes it.
        g_current = lcf.release();
        setStringOverride(&fileText);
    }
    g_loaded = file;
    return file.result;
}

void unloadLanguageFile() {
    g_loaded.reset();
    if (g_current) {
        // The override is removed before the file is deleted.
        setStringOverride(nullptr);
        delete g_current;
        g_current = nullptr;
    }
}

const TLcf* currentLanguageFile() {
    return g_current;
}

bool TranslateComponent(QObject* component) {
    if (!component || !g_current) {
        return false;
    }
    QList<const QMetaObject*> classes; // farthest ancestor first
    // The walk stops before QObject, and prepending puts the farthest ancestor first.
    for (const QMetaObject* m = component->metaObject(); m && m != &QObject::staticMetaObject;
         m = m->superClass()) {
        classes.prepend(m);
    }
    QList<LcfFormEntry> entries;
    bool ownClass = false;
    for (const QMetaObject* m : classes) {
        const auto classEntries = g_current->formEntries(resourceName(m));
        if (!classEntries) {
            continue;
        }
        // Only a resource for the most-derived class counts; ancestor resources alone make the
        // call return false before anything is written.
        ownClass = ownClass || m == classes.last();
        // Each class's entries are taken last first. Since writes follow list order, the
        // first-listed entry for a slot is written last and is the one that stays.
        for (auto it = classEntries->crbegin(); it != classEntries->crend(); ++it) {
            entries.append(*it);
        }
    }
    if (!ownClass) {
        return false;
    }
    // ownedObjects lists the form first and then breadth-first, so the first object inserted under
    // a name wins.
    QHash<QString, QPointer<QObject>> byName; // lower-case name; the form itself wins, then the nearest
    for (QObject* object : ownedObjects(component)) {
        const QString name = object->objectName().toLower();
        if (!name.isEmpty() && !byName.contains(name)) {
            byName.insert(name, object);
        }
    }
    for (const LcfFormEntry& entry : entries) {
        QObject* target = byName.value(entry.component.toLower()).data();
        if (!target) {
            continue;
        }
        lcf::PathError error = lcf::PathError::None;
        const auto slot = lcf::resolveTextSlot(target, entry.propertyPath, &error);
        // A bad bracket number is only reported; an entry without a slot is skipped.
        if (error == lcf::PathError::BadNumber) {
            qWarning("Language file: no number in the brackets of %s-%s", qUtf8Printable(entry.component),
                     qUtf8Printable(entry.propertyPath));
        }
        if (slot) {
            writeRemembering(*slot, entry.text);
        }
    }
    return true;
}

void restoreDesignTexts(QObject* component) {
    if (!component) {
        return;
    }
    // Writing a text may replace an object's inner children: collect first, then write.
    QList<QPointer<QObject>> translated;
    for (QObject* object : ownedObjects(component)) {
        if (object->property(kDesignTexts).isValid()) {
            translated.append(object);
        }
    }
    for (QObject* object : translated) {
        if (!object) {
            continue;
        }
        const QVariant saved = object->property(kDesignTexts);
        const QVariantMap texts = saved.toMap();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const QStringList pair = it.value().toStringList();
            const lcf::TextSlot slot{object, it.key()};
            // A text is put back only when the slot still shows what was written, so texts the
            // program changed since then are kept.
            if (pair.size() == 2 && lcf::readSlot(slot) == pair.at(1)) {
                lcf::writeSlot(slot, pair.at(0));
            }
        }
        // The record is cleared even when some texts were kept, so the next translation records
        // the current texts as design texts.
        object->setProperty(kDesignTexts, QVariant());
    }
}

bool applyLanguage(QObject* form, int languageId) {
    // Restoring first means that a new language starts from the design texts, and that a failed
    // load leaves the form in its own texts.
    restoreDesignTexts(form);
    if (LoadLanguageFile(languageFileName(), languageId) != TLcf::Loaded) {
        return false;
    }
    return TranslateComponent(form);
}

} // namespace kolvu
