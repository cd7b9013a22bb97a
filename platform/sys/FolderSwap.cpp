#include "platform/sys/FolderSwap.h"

#include "platform/sys/SysTexts.h"

#include "platform/core/Clock.h"
#include "platform/core/Settings.h"
#include "platform/sys/FileTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace kolvu::sys {

namespace {

// The files of a staging folder besides the folders it swaps.
const QString kRecord = QStringLiteral("tausch");
const QString kDone = QStringLiteral("tausch.fertig");
const QString kUndone = QStringLiteral("tausch.zurueck");
const QString kLock = QStringLiteral("sperre");
const QByteArray kRecordHeader = QByteArrayLiteral("Kolvu-Ordnertausch 2");
const QString kStagingStart = QStringLiteral(".Kolvu-");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool existsOrLink(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The live path of a folder that may be reached through a link: the folder itself is swapped, not the link.
QString resolvedFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isSymLink() && info.exists()) {
        return info.canonicalFilePath();
    }
    return QDir::cleanPath(folder);
}

// ---- What the program remembers --------------------------------------------------
// A staging folder lies where others can write (a share, a stick), so a record in it
// proves nothing. The user's own settings, which no other computer and no file brought
// along can write, remember each staging folder this program made, the folders it
// swaps and a digest of its record; recovery acts only on a folder found there.

struct Remembered {
    QString key;       // the staging folder's random part
    QString place;     // the folder it was made in
    QString root;      // its name
    QString started;   // when it was made (UTC)
    QStringList names; // the folders it swaps, as named in place
    QByteArray digest; // SHA-256 of its record, hex; empty until the record is written
};

QString settingsProblem(QSettings& settings) {
    return sysText(txt::SettingsNotWritten, {shown(settings.fileName())});
}

bool remember(const Remembered& entry, QString* error) {
    auto settings = userSettings();
    settings->beginGroup(swapSettingsGroup());
    settings->beginGroup(entry.key);
    settings->setValue(QStringLiteral("Ort"), entry.place);
    settings->setValue(QStringLiteral("Ordner"), entry.root);
    settings->setValue(QStringLiteral("Beginn"), entry.started);
    settings->setValue(QStringLiteral("Tausch"), entry.names);
    settings->setValue(QStringLiteral("Aufzeichnung"), QString::fromLatin1(entry.digest));
    settings->endGroup();
    settings->endGroup();
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        if (error) {
            *error = settingsProblem(*settings);
        }
        return false;
    }
    return true;
}

void forget(const QString& key) {
    auto settings = userSettings();
    settings->beginGroup(swapSettingsGroup());
    settings->remove(key);
    settings->endGroup();
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        qWarning().noquote() << "kolvu::sys:" << settingsProblem(*settings);
    }
}

QList<Remembered> rememberedSwaps() {
    QList<Remembered> list;
    auto settings = userSettings();
    settings->beginGroup(swapSettingsGroup());
    for (const QString& key : settings->childGroups()) {
        settings->beginGroup(key);
        Remembered entry;
        entry.key = key;
        entry.place = QDir::cleanPath(settings->value(QStringLiteral("Ort")).toString());
        entry.root = settings->value(QStringLiteral("Ordner")).toString();
        entry.started = settings->value(QStringLiteral("Beginn")).toString();
        entry.names = settings->value(QStringLiteral("Tausch")).toStringList();
        entry.digest = settings->value(QStringLiteral("Aufzeichnung")).toString().toLatin1();
        settings->endGroup();
        if (!entry.place.isEmpty() && entry.root.startsWith(kStagingStart)) {
            list.append(entry);
        }
    }
    return list;
}

QByteArray digestOf(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// One folder to swap: live is a sibling of the staging folder, staged and old lie in it.
struct Item {
    int number = 0;
    QString live;
    QString staged; // "neu-N": what takes live's place
    QString old;    // "alt-N": where live goes
    bool replace = true;
    bool hadLive = false; // live was there when the swap began
};

Item itemIn(const QString& root, int number, const QString& live) {
    Item item;
    item.number = number;
    item.live = live;
    item.staged = root + QStringLiteral("/neu-") + QString::number(number);
    item.old = root + QStringLiteral("/alt-") + QString::number(number);
    return item;
}

// The lock a swap holds on its staging folder while it runs: an open file
// description lock, so that it also keeps a recovery of the same program off.
class RootLock {
public:
    enum class Outcome { Held, Busy, NoLockFile };

    explicit RootLock(const QString& root) : m_path(root + QLatin1Char('/') + kLock) {}
    ~RootLock() { release(); }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

    Outcome take(bool create) {
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
        if (m_fd < 0) {
            return Outcome::NoLockFile;
        }
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) != 0) {
            const int reason = errno;
            if (reason == EAGAIN || reason == EACCES) {
                release();
                return Outcome::Busy;
            }
            // A file system without locks cannot say whether a swap runs there.
        }
        return Outcome::Held;
    }
    // Ends the lock and removes its file (a file that is open cannot be removed on every share).
    bool releaseAndRemove() {
        release();
        return !QFileInfo::exists(m_path) || QFile::remove(m_path);
    }

private:
    void release() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    QString m_path;
    int m_fd = -1;
};

// A small file written whole or not at all.
bool writeWhole(FileLayer& layer, const QString& path, const QByteArray& content, QString* error) {
    const QString temporary = path + QStringLiteral(".neu");
    std::unique_ptr<WriteFile> file = layer.create(temporary, error);
    if (!file) {
        return false;
    }
    if (!file->write(content.constData(), content.size()) || !file->commit()) {
        if (error) {
            *error = file->errorText();
        }
        file.reset();
        QFile::remove(temporary);
        return false;
    }
    file.reset();
    if (!layer.rename(temporary, path, error)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool writeMarker(FileLayer& layer, const QString& root, const QString& name, QString* error) {
    return writeWhole(layer, root + QLatin1Char('/') + name, {}, error) && layer.sync(root, error);
}

// The record names the staging folder itself and when it was begun, so that it is
// bound to this one folder, and then one line per swapped folder.
QByteArray recordText(const Remembered& entry, const QList<Item>& items) {
    QByteArray text = kRecordHeader + '\n';
    text += entry.root.toUtf8() + '\t' + entry.started.toUtf8() + '\n';
    for (const Item& item : items) {
        text += QByteArray::number(item.number) + '\t' + (item.replace ? '1' : '0') + '\t' +
                (item.hadLive ? '1' : '0') + '\t' + QFileInfo(item.live).fileName().toUtf8() + '\n';
    }
    return text;
}

// The items of the record in root when it is the one the entry remembers, with their
// paths where the staging folder is now (a stick may be mounted elsewhere than when
// the record was written).
std::optional<QList<Item>> readRecord(const QString& root, const Remembered& entry) {
    QFile file(root + QLatin1Char('/') + kRecord);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (entry.digest.isEmpty() || digestOf(text) != entry.digest) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines[0] != kRecordHeader ||
        lines[1] != entry.root.toUtf8() + '\t' + entry.started.toUtf8()) {
        return std::nullopt;
    }
    const QString parent = QFileInfo(root).absolutePath();
    QList<Item> items;
    QSet<int> numbers;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = lines[i].split('\t');
        bool ok = false;
        const int number = fields.size() == 4 ? fields[0].toInt(&ok) : -1;
        const QString name = fields.size() == 4 ? QString::fromUtf8(fields[3]) : QString();
        const auto flag = [](const QByteArray& f) { return f == "0" || f == "1"; };
        if (!ok || number < 0 || numbers.contains(number) || !flag(fields[1]) || !flag(fields[2]) ||
            !entry.names.contains(name) || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
            name == QLatin1String("..") || name.startsWith(kStagingStart)) {
            return std::nullopt;
        }
        numbers.insert(number);
        Item item = itemIn(root, number, parent + QLatin1Char('/') + name);
        item.replace = fields[1] == "1";
        item.hadLive = fields[2] == "1";
        items.append(item);
    }
    return items;
}

// Puts the old folders back, judging from what is on the disk how far the swap
// got, so that it can be run again after it was itself cut off. False when an
// old folder could not be put back; *stuck then names where it is.
bool undo(FileLayer& layer, const QList<Item>& items, QStringList* stuck) {
    bool whole = true;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const Item& item = items[i];
        // The new folder is live when its staged place is empty and the old one
        // (if there was one) has left already.
        if (item.replace && !existsOrLink(item.staged) && existsOrLink(item.live) &&
            (!item.hadLive || existsOrLink(item.old))) {
            if (!layer.rename(item.live, item.staged, nullptr)) {
                whole = false;
            }
        }
        if (existsOrLink(item.old)) {
            if (existsOrLink(item.live) || !layer.rename(item.old, item.live, nullptr)) {
                whole = false;
                if (stuck) {
                    *stuck << shown(item.old);
                }
            }
        }
    }
    return whole;
}

// How far a swap that was cut off got with one folder, from what is on the disk.
// Neutral: a folder to remove that was not there, which the swap does not touch.
enum class Stage { Before, Out, After, Neutral, Unclear };

Stage stageOf(const Item& item) {
    const bool live = existsOrLink(item.live);
    const bool old = existsOrLink(item.old);
    const bool staged = existsOrLink(item.staged);
    if (!item.hadLive) {
        // Nothing may lie in "alt" of a folder that was not there.
        if (old) {
            return Stage::Unclear;
        }
        if (!item.replace) {
            return staged ? Stage::Unclear : Stage::Neutral;
        }
        if (!live && staged) {
            return Stage::Before;
        }
        return live && !staged ? Stage::After : Stage::Unclear;
    }
    if (!item.replace) {
        if (staged || live == old) {
            return Stage::Unclear;
        }
        return live ? Stage::Before : Stage::After;
    }
    if (live && !old && staged) {
        return Stage::Before;
    }
    if (!live && old && staged) {
        return Stage::Out;
    }
    return live && old && !staged ? Stage::After : Stage::Unclear;
}

// Whether the stages are those of a swap cut off between its renames, which go in
// order: the folders done, perhaps one half-way, then the untouched ones.
bool inSwapOrder(const QList<Stage>& stages) {
    bool untouchedFromHere = false;
    for (const Stage stage : stages) {
        switch (stage) {
        case Stage::Neutral:
            break;
        case Stage::After:
            if (untouchedFromHere) {
                return false;
            }
            break;
        case Stage::Out:
            if (untouchedFromHere) {
                return false;
            }
            untouchedFromHere = true;
            break;
        case Stage::Before:
            untouchedFromHere = true;
            break;
        case Stage::Unclear:
            return false;
        }
    }
    return true;
}

// Does the renames of the swap that a kill left undone, in the swap's own order.
bool forward(FileLayer& layer, const QList<Item>& items) {
    for (const Item& item : items) {
        if (item.hadLive && existsOrLink(item.live) && !existsOrLink(item.old)) {
            if (!layer.rename(item.live, item.old, nullptr)) {
                return false;
            }
        }
        if (item.replace && existsOrLink(item.staged)) {
            if (existsOrLink(item.live) || !layer.rename(item.staged, item.live, nullptr)) {
                return false;
            }
        }
    }
    return true;
}

// Removes a staging folder whose swap is settled (or never began): the folders
// first, then the record and the markers, the lock last.
bool removeRoot(const QString& root, RootLock* lock) {
    const QDir dir(root);
    bool removed = true;
    const QStringList keep{kRecord, kDone, kUndone, kLock};
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!keep.contains(name)) {
            removed = removeTree(dir.filePath(name)) && removed;
        }
    }
    if (!removed) {
        return false;
    }
    // Without its record the folder holds nothing a recovery would act on.
    for (const QString& name : {kRecord, kDone, kUndone}) {
        if (QFileInfo::exists(dir.filePath(name)) && !QFile::remove(dir.filePath(name))) {
            return false;
        }
    }
    if (lock) {
        lock->releaseAndRemove();
    } else {
        QFile::remove(dir.filePath(kLock));
    }
    return QDir().rmdir(root);
}

void removeSettled(const QString& root, RootLock* lock, const QString& key) {
    if (removeRoot(root, lock)) {
        forget(key);
    } else {
        qWarning().noquote() << "kolvu::sys: Ordner nicht entfernt:" << shown(root);
    }
}

QString randomKey() {
    QRandomGenerator* random = QRandomGenerator::system();
    return QString::number(random->generate64(), 36) + QString::number(random->generate64(), 36);
}

QString stuckText(const QStringList& stuck) {
    return sysText(txt::Stuck, {stuck.join(QStringLiteral(", "))});
}

QStringList oldFoldersIn(const QString& root) {
    return QDir(root).entryList({QStringLiteral("alt-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Where the recovery looks, and which folders a record found there may name.
struct Place {
    QString path;
    QSet<QString> liveNames; // beside the live folders: their names; empty elsewhere
};

// A staging folder that no remembered swap explains: looked at, never changed.
void judgeStranger(const QString& root, QStringList* problems) {
    RootLock lock(root);
    if (lock.take(false) == RootLock::Outcome::Busy) {
        return; // another program's swap, running
    }
    const QDir dir(root);
    if (existsOrLink(dir.filePath(kRecord))) {
        *problems << sysText(txt::NotOurs, {shown(dir.filePath(kRecord))});
        return;
    }
    const QStringList old = oldFoldersIn(root);
    if (!old.isEmpty()) {
        *problems << sysText(txt::LeftOver, {shown(root), old.join(QStringLiteral(", "))});
    }
}

void recoverRoot(const QString& root, const Place& place, const Remembered& entry, FileLayer& layer,
                 QStringList* problems) {
    RootLock lock(root);
    const RootLock::Outcome outcome = lock.take(false);
    if (outcome == RootLock::Outcome::Busy) {
        return; // a running swap
    }
    RootLock* held = outcome == RootLock::Outcome::Held ? &lock : nullptr;
    const QDir dir(root);
    const QString record = dir.filePath(kRecord);
    if (!existsOrLink(record)) {
        // Filled and never swapped: the swap writes its record before any folder leaves its
        // place, so old folders here are no part of it, and what they belong to cannot be told.
        const QStringList old = oldFoldersIn(root);
        if (!old.isEmpty()) {
            *problems << sysText(txt::LeftOver, {shown(root), old.join(QStringLiteral(", "))});
            return;
        }
        removeSettled(root, held, entry.key);
        return;
    }
    const std::optional<QList<Item>> read = readRecord(root, entry);
    if (!read) {
        *problems << sysText(txt::RecordUnreadable, {shown(record)});
        return;
    }
    const QList<Item>& items = *read;
    const auto inDoubt = [&] { *problems << sysText(txt::InDoubt, {shown(record)}); };
    for (const Item& item : items) {
        if (!place.liveNames.isEmpty() && !place.liveNames.contains(QFileInfo(item.live).fileName())) {
            inDoubt();
            return;
        }
    }
    // After a marker the disk must show the swap as it was settled; else somebody else changed the folders.
    if (QFileInfo::exists(dir.filePath(kDone))) {
        for (const Item& item : items) {
            const bool whole = (item.replace ? existsOrLink(item.live) && !existsOrLink(item.staged)
                                             : !item.hadLive || !existsOrLink(item.live)) &&
                               (item.hadLive || !existsOrLink(item.old));
            if (!whole) {
                inDoubt();
                return;
            }
        }
        removeSettled(root, held, entry.key);
        return;
    }
    if (QFileInfo::exists(dir.filePath(kUndone))) {
        if (!oldFoldersIn(root).isEmpty()) {
            inDoubt();
            return;
        }
        removeSettled(root, held, entry.key);
        return;
    }
    QList<Stage> stages;
    for (const Item& item : items) {
        stages << stageOf(item);
    }
    if (!inSwapOrder(stages)) {
        inDoubt();
        return;
    }
    // Undone only where each new folder that went live gives its place back to an old one: a
    // folder that was not there before is never taken away, the swap is finished instead.
    bool undoable = true;
    for (qsizetype i = 0; i < items.size(); ++i) {
        undoable = undoable && !(stages[i] == Stage::After && items[i].replace && !items[i].hadLive);
    }
    QString error;
    if (undoable) {
        QStringList stuck;
        if (!undo(layer, items, &stuck) || !writeMarker(layer, root, kUndone, &error)) {
            *problems << sysText(txt::NotUndone, {shown(QFileInfo(root).absolutePath()),
                                                  stuck.isEmpty() ? error : stuckText(stuck)});
            return;
        }
    } else if (!forward(layer, items) || !layer.sync(QFileInfo(root).absolutePath(), &error) ||
               !writeMarker(layer, root, kDone, &error)) {
        *problems << sysText(txt::NotFinished, {shown(QFileInfo(root).absolutePath()), error});
        return;
    }
    removeSettled(root, held, entry.key);
}

} // namespace

// ---- FolderSwap ------------------------------------------------------------------

struct FolderSwap::Impl {
    enum class State { Filling, Recorded, Done, Undone, Stuck };
    struct Root {
        QString path;
        Remembered entry;
        std::shared_ptr<RootLock> lock;
        State state = State::Filling;
    };

    QString prefix;
    FileLayer& layer;
    QMap<QString, Root> roots; // parent folder -> its staging folder
    QList<Item> items;

    Impl(QString p, FileLayer& l) : prefix(std::move(p)), layer(l) {}

    QList<Item> itemsOf(const QString& rootPath) const {
        QList<Item> list;
        for (const Item& item : items) {
            if (item.staged.startsWith(rootPath + QLatin1Char('/'))) {
                list.append(item);
            }
        }
        return list;
    }

    QString add(const QString& live, bool replace, QString* error) {
        const QString path = resolvedFolder(live);
        const QString parent = QFileInfo(path).absolutePath();
        auto it = roots.find(parent);
        if (it == roots.end()) {
            Root root;
            root.entry.key = randomKey();
            root.entry.place = parent;
            root.entry.root = prefix + root.entry.key;
            root.entry.started = Clock::now().toUTC().toString(Qt::ISODateWithMs);
            root.path = parent + QLatin1Char('/') + root.entry.root;
            // Remembered before it exists: a folder of this name is then never a stranger's.
            if (!remember(root.entry, error)) {
                return {};
            }
            if (!layer.makeFolder(root.path, error)) {
                forget(root.entry.key);
                return {};
            }
            root.lock = std::make_shared<RootLock>(root.path);
            root.lock->take(true);
            it = roots.insert(parent, std::move(root));
        }
        Item item = itemIn(it->path, int(items.size()), path);
        item.replace = replace;
        const QString name = QFileInfo(path).fileName();
        if (!it->entry.names.contains(name)) {
            it->entry.names << name;
            if (!remember(it->entry, error)) {
                return {};
            }
        }
        if (replace && !layer.makeFolder(item.staged, error)) {
            return {};
        }
        items.append(item);
        return replace ? item.staged : QStringLiteral("");
    }

    // Puts back what was moved; the staging folders whose items are all back are settled.
    QStringList undoAll() {
        QStringList stuck;
        for (Root& root : roots) {
            if (root.state != State::Recorded) {
                continue;
            }
            QStringList here;
            QString ignored;
            if (undo(layer, itemsOf(root.path), &here) && writeMarker(layer, root.path, kUndone, &ignored)) {
                root.state = State::Undone;
            } else {
                root.state = State::Stuck;
                stuck << here;
            }
        }
        return stuck;
    }
};

FolderSwap::FolderSwap(QString prefix, FileLayer& layer)
    : m(std::make_unique<Impl>(std::move(prefix), layer)) {}

FolderSwap::~FolderSwap() {
    // A swap left between its renames (an exception on the way) is undone first.
    m->undoAll();
    for (Impl::Root& root : m->roots) {
        if (root.state == Impl::State::Stuck) {
            continue; // the record tells the next recovery what belongs where
        }
        removeSettled(root.path, root.lock.get(), root.entry.key);
    }
}

QString FolderSwap::replace(const QString& live, QString* error) {
    return m->add(live, true, error);
}

bool FolderSwap::remove(const QString& live, QString* error) {
    return !m->add(live, false, error).isNull();
}

bool FolderSwap::swap(QString* error) {
    // What was written must be on the disk before it takes the place of what was there.
    for (const Impl::Root& root : std::as_const(m->roots)) {
        if (!m->layer.sync(root.path, error)) {
            return false;
        }
    }
    for (Item& item : m->items) {
        item.hadLive = existsOrLink(item.live);
    }
    // The record comes before the first rename: from here on a recovery knows what to put back.
    // Its digest is remembered first, so that a record on the disk is always one the program knows.
    for (Impl::Root& root : m->roots) {
        const QByteArray text = recordText(root.entry, m->itemsOf(root.path));
        root.entry.digest = digestOf(text);
        if (!remember(root.entry, error) ||
            !writeWhole(m->layer, root.path + QLatin1Char('/') + kRecord, text, error) ||
            !m->layer.sync(root.path, error)) {
            m->undoAll();
            return false;
        }
        root.state = Impl::State::Recorded;
    }
    QString reason;
    bool renamed = true;
    for (const Item& item : std::as_const(m->items)) {
        if (item.hadLive) {
            if (!m->layer.rename(item.live, item.old, &reason)) {
                renamed = false;
                break;
            }
        }
        if (item.replace && !m->layer.rename(item.staged, item.live, &reason)) {
            renamed = false;
            break;
        }
    }
    if (renamed) {
        for (const QString& parent : m->roots.keys()) {
            // The marker's own flush below takes the renames along where this one fails.
            m->layer.sync(parent, nullptr);
        }
    }
    // The marker makes the swap complete: a recovery keeps the new folders from here on.
    bool first = true;
    for (Impl::Root& root : m->roots) {
        if (!renamed) {
            break;
        }
        QString markerError;
        if (writeMarker(m->layer, root.path, kDone, &markerError)) {
            root.state = Impl::State::Done;
        } else if (first) {
            reason = markerError;
            renamed = false;
        } else {
            // The others are complete; this one is settled by the next recovery.
            qWarning().noquote() << "kolvu::sys:" << markerError;
        }
        first = false;
    }
    if (renamed) {
        return true;
    }
    const QStringList stuck = m->undoAll();
    if (error) {
        *error = reason;
        if (!stuck.isEmpty()) {
            *error += QLatin1Char('\n') + stuckText(stuck);
        }
    }
    return false;
}

// ---- Recovery -------------------------------------------------------------------

QStringList recoverFolderSwaps(const QStringList& liveFolders, const QStringList& backupPlaces,
                               FileLayer& layer) {
    QMap<QString, Place> places;
    for (const QString& live : liveFolders) {
        if (live.isEmpty()) {
            continue;
        }
        for (const QString& folder : {QDir::cleanPath(live), resolvedFolder(live)}) {
            const QFileInfo info(folder);
            Place& place = places[info.absolutePath()];
            place.path = info.absolutePath();
            place.liveNames.insert(info.fileName());
        }
    }
    const QList<Remembered> remembered = rememberedSwaps();
    QStringList others = backupPlaces;
    for (const Remembered& entry : remembered) {
        others << entry.place;
    }
    for (const QString& other : std::as_const(others)) {
        const QString path = QDir::cleanPath(other);
        if (!other.isEmpty() && !places.contains(path)) {
            places[path].path = path;
        }
    }

    QStringList problems;
    QSet<QString> found;
    for (const Place& place : std::as_const(places)) {
        const QDir dir(place.path);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString root = dir.filePath(name);
            if (!name.startsWith(kStagingStart) || QFileInfo(root).isSymLink()) {
                continue;
            }
            const auto own = std::find_if(remembered.begin(), remembered.end(),
                                          [&](const Remembered& entry) { return entry.root == name; });
            // Beside the live folders only where it was made: one that came along with copied
            // folders is another's. A stick may be mounted elsewhere than when it was written.
            if (own == remembered.end() ||
                (!place.liveNames.isEmpty() &&
                 QFileInfo(own->place).canonicalFilePath() != QFileInfo(place.path).canonicalFilePath())) {
                judgeStranger(root, &problems);
                continue;
            }
            found.insert(own->key);
            recoverRoot(root, place, *own, layer, &problems);
        }
    }
    // A swap remembered beside the live folders that is gone there was settled (or never made).
    for (const Remembered& entry : remembered) {
        if (!found.contains(entry.key) && places.value(entry.place).liveNames.size() > 0 &&
            QFileInfo(entry.place).isDir() && !existsOrLink(QDir(entry.place).filePath(entry.root))) {
            forget(entry.key);
        }
    }
    return problems;
}

QStringList recoverFolderSwaps(const QStringList& liveFolders, const QStringList& backupPlaces) {
    return recoverFolderSwaps(liveFolders, backupPlaces, fileLayer());
}

QString swapSettingsGroup() {
    return QStringLiteral("Ordnertausch");
}

} // namespace kolvu::sys
