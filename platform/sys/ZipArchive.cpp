/*
 * Puts libzip behind a writer and a reader, with libzip's error codes turned into the layer's
 * texts by zipReason. ZipWriter is used in the order open, addFolder or addFile, close. Until
 * close, entries are only registered; then libzip reads the source files and writes the archive
 * through sinkCallback, which sends every byte to a FileLayer WriteFile. Unless close succeeds,
 * the destructor discards the archive and removes its path. ZipReader::open reads the central
 * directory into ZipEntry values, and extract copies one entry through the file layer, holding it
 * to its declared size.
 */
#include "platform/sys/ZipArchive.h"

#include "platform/sys/SysTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <sys/stat.h>
#include <zip.h>

namespace kolvu::sys {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What went wrong, in the user's words; libzip's own text for the rare rest.
QString zipReason(const zip_error_t* error) {
    // Several codes share one text: end of file and read errors read as unreadable, a missing or
    // unopenable file as not opened, an unsupported encryption or a missing password as encrypted.
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return sysText(txt::NoZip);
    case ZIP_ER_INCONS:
        return sysText(txt::ZipDamaged);
    case ZIP_ER_CRC:
        return sysText(txt::ZipChecksum);
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
        return sysText(txt::ZipUnreadable);
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
        return sysText(txt::ZipNotOpened);
    case ZIP_ER_COMPNOTSUPP:
        return sysText(txt::ZipMethod);
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
        return sysText(txt::ZipEncrypted);
    case ZIP_ER_MEMORY:
        return sysText(txt::NoMemory);
    default:
        return QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(error)));
    }
}

// zip_open reports only an int code, so it is wrapped in a zip_error_t for the mapping above and
// released again.
QString zipReason(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipReason(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

std::optional<QString> safeEntryName(const QString& name) {
    QString path = name;
    // Backslashes become slashes before any check, so "a\..\b" is refused just like "a/../b".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    // The final "/" is dropped so that it gives no empty last part, and it is added back at the
    // end. "dir/" splits to ["dir"] and returns "dir/", while "a//b" still has an empty part and
    // is refused.
    const bool folder = path.endsWith(QLatin1Char('/'));
    if (folder) {
        path.chop(1);
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return std::nullopt;
        }
        for (const QChar c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                return std::nullopt;
            }
        }
    }
    // "C:x" names a drive: the part before the colon is a single letter.
    if (parts.first().size() >= 2 && parts.first().at(1) == QLatin1Char(':') &&
        parts.first().at(0).isLetter()) {
        return std::nullopt;
    }
    return folder ? path + QLatin1Char('/') : path;
}

bool storedUncompressed(const QString& fileName) {
    static const QSet<QString> kStored = {
        QStringLiteral("gif"),  QStringLiteral("png"), QStringLiteral("z"),   QStringLiteral("zip"),
        QStringLiteral("zoo"),  QStringLiteral("arc"), QStringLiteral("lzh"), QStringLiteral("arj"),
        QStringLiteral("taz"),  QStringLiteral("tgz"), QStringLiteral("lha"), QStringLiteral("rar"),
        QStringLiteral("ace"),  QStringLiteral("cab"), QStringLiteral("gz"),  QStringLiteral("gzip"),
        QStringLiteral("jar"),  QStringLiteral("exe"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("7z"),   QStringLiteral("mp3"), QStringLiteral("wmv"), QStringLiteral("wma"),
        QStringLiteral("dvr"),  QStringLiteral("avi"), QStringLiteral("xz"),  QStringLiteral("bz2"),
        QStringLiteral("webp"), QStringLiteral("mp4"),
    };
    // The extension is what follows the last dot, and only when no "/" comes after it. "Photo.JPG"
    // gives "jpg" and true and "x.tar.gz" gives "gz", while "a.png/b" and "file." give false.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0) {
        return false;
    }
    return kStored.contains(fileName.mid(dot + 1).toLower());
}

// ---- Writing ----------------------------------------------------------------------

namespace {

// libzip writes the archive through this source, so that every byte goes
// through the file layer (a full disk is seen as it happens).
struct ArchiveSink {
    FileLayer& layer;
    QString path;
    // Exists from BEGIN_WRITE until commit or rollback; the archive's bytes go only through it.
    std::unique_ptr<WriteFile> file;
    // The highest position written so far, which is the archive's end for seeks made relative to
    // it.
    qint64 size = 0;
    zip_error_t error{};
    // The file layer's own message, which lastReason prefers over libzip's code.
    QString reason;

    ArchiveSink(FileLayer& l, QString p) : layer(l), path(std::move(p)) { zip_error_init(&error); }
    ~ArchiveSink() { zip_error_fini(&error); }

    // Records a libzip code for ZIP_SOURCE_ERROR and a reason for the user, then returns libzip's
    // failure value.
    zip_int64_t fail(int code, const QString& why) {
        zip_error_set(&error, code, 0);
        reason = why;
        return -1;
    }
};

zip_int64_t sinkCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& sink = *static_cast<ArchiveSink*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
        // There is no archive yet: libzip starts a new one.
        zip_error_set(&sink.error, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&sink.error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_BEGIN_WRITE: {
        QString why;
        sink.file = sink.layer.create(sink.path, &why);
        sink.size = 0;
        return sink.file ? 0 : sink.fail(ZIP_ER_WRITE, why);
    }
    case ZIP_SOURCE_WRITE:
        // Relies on libzip's order of commands: BEGIN_WRITE has made the file before any write
        // comes.
        if (!sink.file->write(static_cast<const char*>(data), qint64(length))) {
            return sink.fail(ZIP_ER_WRITE, sink.file->errorText());
        }
        // A maximum rather than the position, since libzip may seek back. After 100 bytes, a seek
        // to 10 and a 20-byte write leave the position at 30 but the size at 100.
        sink.size = std::max(sink.size, sink.file->position());
        return zip_int64_t(length);
    case ZIP_SOURCE_SEEK_WRITE: {
        // libzip's helper turns the requested offset and its origin into an absolute position from
        // the current position and the size, and sets sink.error itself when the result is out of
        // range.
        const zip_int64_t offset = zip_source_seek_compute_offset(
            zip_uint64_t(sink.file->position()), zip_uint64_t(sink.size), data, length, &sink.error);
        if (offset < 0) {
            return -1;
        }
        if (!sink.file->seek(offset)) {
            return sink.fail(ZIP_ER_SEEK, sink.file->errorText());
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return sink.file->position();
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!sink.file->commit()) {
            return sink.fail(ZIP_ER_WRITE, sink.file->errorText());
        }
        sink.file.reset();
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
    // Both drop the unfinished file and delete the path, so a failed or abandoned write leaves no
    // archive behind.
    case ZIP_SOURCE_REMOVE:
        sink.file.reset();
        QFile::remove(sink.path);
        return 0;
    default:
        zip_error_set(&sink.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

struct ZipWriter::Impl {
    QString path;
    FileLayer& layer;
    // Its address is libzip's callback state. It stays in place because Impl lives on the heap
    // behind the writer's unique_ptr.
    ArchiveSink sink;
    zip_t* archive = nullptr;
    bool committed = false;
    std::function<bool(double)> progress;

    Impl(const QString& p, FileLayer& l) : path(p), layer(l), sink(l, p) {}

    QString describe(const QString& entry) const {
        // Built here in German rather than taken from the text table; the entry name, when given,
        // follows in parentheses.
        QString text = QStringLiteral("Das Archiv %1 konnte nicht geschrieben werden").arg(shown(path));
        if (!entry.isEmpty()) {
            text += QStringLiteral(" (%1)").arg(entry);
        }
        return text + QStringLiteral(": ");
    }
    QString lastReason() {
        // A file-layer reason is returned as it stands, without this archive's prefix.
        if (!sink.reason.isEmpty()) {
            return sink.reason;
        }
        return describe({}) + zipReason(zip_get_error(archive));
    }
};

ZipWriter::ZipWriter(const QString& path, FileLayer& layer) : m(std::make_unique<Impl>(path, layer)) {}

// zip_discard drops the archive without writing it. Then, unless close committed, the open file is
// released and the path removed, which also covers an archive that was opened but never closed.
ZipWriter::~ZipWriter() {
    if (m->archive) {
        zip_discard(m->archive);
        m->archive = nullptr;
    }
    if (!m->committed) {
        m->sink.file.reset();
        QFile::remove(m->path);
    }
}

bool ZipWriter::open(QString* error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_function_create(&sinkCallback, &m->sink, &zipError);
    if (source) {
        // When opening fails, the source is freed here, since no archive took it.
        m->archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &zipError);
        if (!m->archive) {
            zip_source_free(source);
        }
    }
    const bool ok = m->archive != nullptr;
    if (!ok && error) {
        *error = m->describe({}) + zipReason(&zipError);
    }
    zip_error_fini(&zipError);
    return ok;
}

bool ZipWriter::addFolder(const QString& entryName, QString* error) {
    const QByteArray name = entryName.toUtf8();
    if (zip_dir_add(m->archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
        if (error) {
            *error = m->describe(entryName) + zipReason(zip_get_error(m->archive));
        }
        return false;
    }
    return true;
}

bool ZipWriter::addFile(const QString& entryName, const QString& sourceFile, QString* error) {
    const QByteArray file = QFile::encodeName(sourceFile);
    // Start 0 and length -1 take the whole file, which libzip reads only during close().
    zip_source_t* source = zip_source_file(m->archive, file.constData(), 0, -1);
    if (!source) {
        if (error) {
            *error = m->describe(entryName) + zipReason(zip_get_error(m->archive));
        }
        return false;
    }
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_file_add(m->archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        if (error) {
            *error = m->describe(entryName) + zipReason(zip_get_error(m->archive));
        }
        return false;
    }
    // libzip would deflate at its strongest level, which costs much time for little.
    const bool stored = storedUncompressed(entryName);
    // Chosen by the entry name, not by the source file: "pics/a.PNG" is stored, while "a.txt" is
    // deflated at level 6.
    if (zip_set_file_compression(m->archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 stored ? 0 : 6) != 0) {
        if (error) {
            *error = m->describe(entryName) + zipReason(zip_get_error(m->archive));
        }
        return false;
    }
    return true;
}

bool ZipWriter::close(const std::function<bool(double)>& progress, QString* error) {
    m->progress = progress;
    bool cancelled = false;
    // State lives in this stack frame, which is enough because libzip runs both callbacks only
    // inside zip_close below.
    struct State {
        Impl* impl;
        bool* cancelled;
    } state{m.get(), &cancelled};
    if (progress) {
        // Reported in steps of 0.01 of the whole. The callback only records a refusal, and libzip
        // stops when the cancel callback then returns 1.
        zip_register_progress_callback_with_state(
            m->archive, 0.01,
            [](zip_t*, double share, void* data) {
                auto* s = static_cast<State*>(data);
                if (!s->impl->progress(share)) {
                    *s->cancelled = true;
                }
            },
            nullptr, &state);
        zip_register_cancel_callback_with_state(
            m->archive, [](zip_t*, void* data) { return *static_cast<State*>(data)->cancelled ? 1 : 0; },
            nullptr, &state);
    }
    if (zip_close(m->archive) != 0) {
        // A cancelled close gives an empty reason. After a failed zip_close the archive is still
        // open, so it is discarded here.
        const QString reason = cancelled ? QString() : m->lastReason();
        zip_discard(m->archive);
        m->archive = nullptr;
        if (error) {
            *error = reason;
        }
        return false;
    }
    // A successful zip_close has freed the archive itself, so the pointer is only cleared, and
    // committed keeps the destructor from removing the file.
    m->archive = nullptr;
    m->committed = true;
    return true;
}

// ---- Reading ----------------------------------------------------------------------

struct ZipReader::Impl {
    QString path;
    zip_t* archive = nullptr;
    QList<ZipEntry> entries;

    QString describe() const {
        return QStringLiteral("Das Archiv %1 kann nicht gelesen werden: ").arg(shown(path));
    }
};

ZipReader::ZipReader() : m(std::make_unique<Impl>()) {}

ZipReader::~ZipReader() {
    close();
}

void ZipReader::close() {
    if (m->archive) {
        zip_discard(m->archive);
        m->archive = nullptr;
    }
    m->entries.clear();
}

bool ZipReader::open(const QString& path, QString* error) {
    close();
    m->path = path;
    int code = 0;
    const QByteArray native = QFile::encodeName(path);
    // ZIP_CHECKCONS asks libzip for stricter consistency checks, so a damaged file fails here,
    // reporting only an int code.
    m->archive = zip_open(native.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m->archive) {
        if (error) {
            *error = m->describe() + zipReason(code);
        }
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // One unreadable entry closes the whole archive, so entries() never holds a partial list
        // after a failure.
        if (zip_stat_index(m->archive, zip_uint64_t(i), 0, &stat) != 0) {
            if (error) {
                *error = m->describe() + zipReason(zip_get_error(m->archive));
            }
            close();
            return false;
        }
        ZipEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = QString::fromUtf8(stat.name ? stat.name : "");
        entry.size = qint64(stat.size);
        entry.compressedSize = qint64(stat.comp_size);
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        entry.folder = entry.name.endsWith(QLatin1Char('/')) || entry.name.endsWith(QLatin1Char('\\'));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m->archive, zip_uint64_t(i), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // For Unix the mode sits in the upper 16 bits: attributes 0xA1FF0000 give mode 0xA1FF,
            // whose type bits 0xA000 mark a link.
            const mode_t mode = mode_t(attributes >> 16);
            if (S_ISLNK(mode)) {
                entry.link = true;
            } else if (S_ISDIR(mode)) {
                entry.folder = true;
            } else if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) {
                // Some writers store only the permission bits: that is a plain file.
                entry.special = true;
            }
        }
        m->entries.append(entry);
    }
    return true;
}

const QList<ZipEntry>& ZipReader::entries() const {
    return m->entries;
}

bool ZipReader::extract(const ZipEntry& entry, const QString& target, FileLayer& layer,
                        const ByteProgress& progress, QString* error) {
    // Every message below starts with this prefix, except the reasons from the file layer and the
    // empty one given for cancelling.
    const QString what = QStringLiteral("Der Eintrag %1 des Archivs %2 kann nicht entpackt werden: ")
                             .arg(entry.name, shown(m->path));
    zip_file_t* file = zip_fopen_index(m->archive, entry.index, 0);
    if (!file) {
        if (error) {
            *error = what + zipReason(zip_get_error(m->archive));
        }
        return false;
    }
    std::unique_ptr<WriteFile> out = layer.create(target, error);
    // Closes the entry, releases the unfinished target before removing it, and sets the reason; it
    // serves every failure after the target exists.
    auto fail = [&](const QString& reason) {
        zip_fclose(file);
        out.reset();
        QFile::remove(target);
        if (error) {
            *error = reason;
        }
        return false;
    };
    // create has already written its own reason into error, so only the entry is closed here.
    if (!out) {
        zip_fclose(file);
        return false;
    }
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // One byte more than declared is asked for, so that content longer than its declaration shows.
        const qint64 want = std::min<qint64>(buffer.size(), entry.size - total + 1);
        const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(want));
        if (got < 0) {
            return fail(what + zipReason(zip_file_get_error(file)));
        }
        if (got == 0) {
            break;
        }
        total += got;
        // With a declared size of 10, the first read asks for 11 bytes. An eleventh byte makes
        // total 11 and fails here, while exactly 10 bytes lead to a request for 1 that gets 0 and
        // ends the loop.
        if (total > entry.size) {
            return fail(what + QStringLiteral("Der Inhalt ist größer als im Archiv angegeben."));
        }
        if (!out->write(buffer.constData(), got)) {
            return fail(out->errorText());
        }
        // Progress is given the bytes of this block; false cancels with an empty reason and
        // removes the target.
        if (progress && !progress(got)) {
            return fail({});
        }
    }
    // Catches content that ends before its declared size. A declared size of 0 asks for one byte,
    // gets none, and commits an empty file.
    if (total != entry.size) {
        return fail(what + QStringLiteral("Der Inhalt ist kleiner als im Archiv angegeben."));
    }
    if (!out->commit()) {
        return fail(out->errorText());
    }
    zip_fclose(file);
    return true;
}

} // namespace kolvu::sys
