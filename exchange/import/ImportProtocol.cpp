#include "exchange/import/ImportProtocol.h"

#include "data/FieldChecks.h"
#include "exchange/import/ImportTexts.h"
#include "platform/db/Errors.h"
#include "platform/sys/TempFolder.h"

#include <QDir>

namespace kolvu {

namespace {

const char* const kPartFiles[ImportProtocol::kParts] = {
    "zeilen.txt",      "autoren-neu.txt", "autoren-alt.txt", "verlage-neu.txt",
    "verlage-alt.txt", "buecher-neu.txt", "buecher-alt.txt",
};

// A reason this long is told apart from others by its beginning only.
constexpr qsizetype kReasonKey = 300;

[[noreturn]] void cannotWrite(const QFile& file) {
    throw db::Error(importtext::protocolNotWritable(file.errorString()));
}

} // namespace

ImportProtocol::ImportProtocol() {
    const QString parent = sys::privateTempDir();
    m_folder = std::make_shared<QTemporaryDir>((parent.isEmpty() ? QDir::tempPath() + u'/' : parent) +
                                               QStringLiteral("import-XXXXXX"));
    if (!m_folder->isValid()) {
        throw db::Error(importtext::protocolNotWritable(m_folder->errorString()));
    }
}

ImportProtocol::~ImportProtocol() = default;

QFile& ImportProtocol::file(Part part) {
    std::unique_ptr<QFile>& file = m_files[size_t(part)];
    if (!file) {
        file = std::make_unique<QFile>(m_folder->filePath(QString::fromUtf8(kPartFiles[size_t(part)])));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            cannotWrite(*file);
        }
    }
    return *file;
}

void ImportProtocol::write(QFile& file, const QString& line) {
    QByteArray bytes = singleLine(line).toUtf8();
    bytes += '\n';
    if (file.write(bytes) != bytes.size()) {
        cannotWrite(file);
    }
}

void ImportProtocol::add(Part part, const QString& line) {
    write(file(part), line);
}

void ImportProtocol::add(Part part, const QStringList& lines) {
    QFile& target = file(part);
    for (const QString& line : lines) {
        write(target, line);
    }
}

void ImportProtocol::refuse(const QString& reason, const QStringList& lines) {
    ++m_refused;
    const QString key = singleLine(reason).left(kReasonKey);
    auto known = m_reasonIndex.constFind(key);
    if (known == m_reasonIndex.cend()) {
        if (m_reasons.size() >= size_t(kReasons)) {
            // Too many kinds to keep apart: written out, counted together.
            ++m_otherReasons;
            add(Part::Lines, lines);
            return;
        }
        known = m_reasonIndex.insert(key, int(m_reasons.size()));
        m_reasons.push_back(Reason{key, 0});
    }
    Reason& counted = m_reasons[size_t(*known)];
    if (++counted.count <= kShownRefusals) {
        add(Part::Lines, lines);
    }
}

QStringList ImportProtocol::refusalCounts() const {
    QStringList lines{importtext::countLine(importtext::count::kRefused, m_refused)};
    for (const Reason& reason : m_reasons) {
        lines << importtext::reasonCount(reason.count, reason.text);
    }
    if (m_otherReasons > 0) {
        lines << importtext::reasonCount(m_otherReasons,
                                         importtext::protocolText(importtext::reason::kOthers));
    }
    return lines;
}

QString ImportProtocol::finish(const QStringList& head, const std::vector<Section>& listed,
                               const QString& fileName) {
    QStringList leftOut;
    for (const Reason& reason : m_reasons) {
        if (reason.count > kShownRefusals) {
            leftOut << importtext::moreWithSameError(reason.text, reason.count - kShownRefusals);
        }
    }
    add(Part::Lines, leftOut);
    QFile whole(m_folder->filePath(fileName));
    if (!whole.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cannotWrite(whole);
    }
    const auto writeLines = [&](const QStringList& lines) {
        for (const QString& line : lines) {
            write(whole, line);
        }
    };
    const auto copy = [&](Part part) {
        std::unique_ptr<QFile>& spool = m_files[size_t(part)];
        if (!spool) {
            return;
        }
        if (!spool->flush()) {
            cannotWrite(*spool);
        }
        QFile from(spool->fileName());
        if (!from.open(QIODevice::ReadOnly)) {
            cannotWrite(from);
        }
        QByteArray chunk;
        while (!(chunk = from.read(1 << 20)).isEmpty()) {
            if (whole.write(chunk) != chunk.size()) {
                cannotWrite(whole);
            }
        }
    };
    writeLines(head);
    copy(Part::Lines);
    for (const Section& section : listed) {
        writeLines(section.before);
        copy(section.part);
        writeLines(section.after);
    }
    if (!whole.flush()) {
        cannotWrite(whole);
    }
    whole.close();
    for (std::unique_ptr<QFile>& spool : m_files) {
        if (spool) {
            spool->remove();
            spool.reset();
        }
    }
    return whole.fileName();
}

} // namespace kolvu
