#include "platform/sys/FolderSwap.h"

#include "platform/sys/SysTexts.h"

#include "platform/sys/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QtDebug>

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
const QByteArray kRecordHeader = QByteArrayLiteral("Kolvu-Ordnertausch 1");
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
        m_fd =
            ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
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

QByteArray recordText(const QList<Item>& items) {
    QByteArray text = kRecordHeader + '\n';
    for (const Item& item : items) {
        text += QByteArray::number(item.number) + '\t' + (item.replace ? '1' : '0') + '\t' +
                (item.hadLive ? '1' : '0') + '\t' + QFileInfo(item.live).fileName().toUtf8() + '\n';
    }
    return text;
}

// The items a record names, with their paths where the staging folder is now
// (a stick may be mounted elsewhere than when the record was written).
std::optional<QList<Item>> readRecord(const QString& root) {
    QFile file(root + QLatin1Char('/') + kRecord);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.front() != kRecordHeader) {
        return std::nullopt;
    }
    const QString parent = QFileInfo(root).absolutePath();
    QList<Item> items;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = lines[i].split('\t');
        bool ok = false;
        const int number = fields.size() == 4 ? fields[0].toInt(&ok) : -1;
        const QString name = fields.size() == 4 ? QString::fromUtf8(fields[3]) : QString();
        const auto flag = [](const QByteArray& f) { return f == "0" || f == "1"; };
        if (!ok || number < 0 || !flag(fields[1]) || !flag(fields[2]) || name.isEmpty() ||
            name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
            return std::nullopt;
        }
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

QString randomSuffix() {
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

QString stuckText(const QStringList& stuck) {
    return sysText(txt::Stuck, {stuck.join(QStringLiteral(", "))});
}

void recoverRoot(const QString& root, FileLayer& layer, QStringList* problems) {
    RootLock lock(root);
    const RootLock::Outcome outcome = lock.take(false);
    if (outcome == RootLock::Outcome::Busy) {
        return; // a running swap
    }
    RootLock* held = outcome == RootLock::Outcome::Held ? &lock : nullptr;
    const QDir dir(root);
    if (!QFileInfo::exists(dir.filePath(kRecord))) {
        // Filled and never swapped; old folders without a record come from a
        // program that wrote none, and what they belong to cannot be told.
        const QStringList old = dir.entryList({QStringLiteral("alt-*")}, QDir::AllEntries | QDir::Hidden);
        if (!old.isEmpty()) {
            *problems << sysText(txt::LeftOver, {shown(root), old.join(QStringLiteral(", "))});
            return;
        }
        if (!removeRoot(root, held)) {
            qWarning().noquote() << "kolvu::sys: Ordner nicht entfernt:" << shown(root);
        }
        return;
    }
    const std::optional<QList<Item>> items = readRecord(root);
    if (!items) {
        *problems << sysText(txt::RecordUnreadable, {shown(dir.filePath(kRecord))});
        return;
    }
    const bool settled = QFileInfo::exists(dir.filePath(kDone)) || QFileInfo::exists(dir.filePath(kUndone));
    if (!settled) {
        QStringList stuck;
        QString error;
        if (!undo(layer, *items, &stuck) || !writeMarker(layer, root, kUndone, &error)) {
            *problems << sysText(txt::NotUndone, {shown(QFileInfo(root).absolutePath()),
                                                  stuck.isEmpty() ? error : stuckText(stuck)});
            return;
        }
    }
    if (!removeRoot(root, held)) {
        qWarning().noquote() << "kolvu::sys: Ordner nicht entfernt:" << shown(root);
    }
}

} // namespace

// ---- FolderSwap ------------------------------------------------------------------

struct FolderSwap::Impl {
    enum class State { Filling, Recorded, Done, Undone, Stuck };
    struct Root {
        QString path;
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
            root.path = parent + QLatin1Char('/') + prefix + randomSuffix();
            if (!layer.makeFolder(root.path, error)) {
                return {};
            }
            root.lock = std::make_shared<RootLock>(root.path);
            root.lock->take(true);
            it = roots.insert(parent, std::move(root));
        }
        Item item = itemIn(it->path, int(items.size()), path);
        item.replace = replace;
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
        if (!removeRoot(root.path, root.lock.get())) {
            qWarning().noquote() << "kolvu::sys: Ordner nicht entfernt:" << shown(root.path);
        }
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
    for (Impl::Root& root : m->roots) {
        if (!writeWhole(m->layer, root.path + QLatin1Char('/') + kRecord, recordText(m->itemsOf(root.path)),
                        error) ||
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

QStringList stagingPlacesFor(const QStringList& liveFolders) {
    QStringList places;
    for (const QString& live : liveFolders) {
        if (live.isEmpty()) {
            continue;
        }
        for (const QString& folder : {QDir::cleanPath(live), resolvedFolder(live)}) {
            const QString parent = QFileInfo(folder).absolutePath();
            if (!places.contains(parent)) {
                places << parent;
            }
        }
    }
    return places;
}

QStringList recoverFolderSwaps(const QStringList& places, FileLayer& layer) {
    QStringList problems;
    QSet<QString> seen;
    for (const QString& place : places) {
        if (place.isEmpty() || seen.contains(QDir::cleanPath(place))) {
            continue;
        }
        seen.insert(QDir::cleanPath(place));
        const QDir dir(place);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString root = dir.filePath(name);
            if (name.startsWith(kStagingStart) && !QFileInfo(root).isSymLink()) {
                recoverRoot(root, layer, &problems);
            }
        }
    }
    return problems;
}

QStringList recoverFolderSwaps(const QStringList& places) {
    return recoverFolderSwaps(places, fileLayer());
}

} // namespace kolvu::sys
