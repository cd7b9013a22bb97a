#pragma once
// Version resources: the block tree that carries a program's version (the fixed
// block with the numbers, string tables by language and code page, the list of
// translations). The build writes one into each of our executables, in the
// section kVersionSection; TDFFileInfo reads it back.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace kolvu {

// The section of an executable that holds its version resource.
inline constexpr char kVersionSection[] = "kolvu_version";

// The signature that opens a valid fixed block.
inline constexpr quint32 kFixedBlockSignature = 0xFEEF04BD;

// The numbers of the fixed block.
struct FixedVersionBlock {
    quint32 fileVersionMS = 0;
    quint32 fileVersionLS = 0;
    quint32 productVersionMS = 0;
    quint32 productVersionLS = 0;
    quint32 fileFlagsMask = 0;
    quint32 fileFlags = 0;
    quint32 fileOS = 0;
    quint32 fileType = 0;
    quint32 fileSubtype = 0;
    quint32 fileDateMS = 0;
    quint32 fileDateLS = 0;
};

// What a written resource holds.
struct VersionResourceContent {
    std::optional<FixedVersionBlock> fixed; // none: the root carries no value
    quint32 signature = kFixedBlockSignature;
    // Each: the language in the low word, the code page in the high word. None:
    // the resource has no translation list.
    QList<quint32> translations;
    // The string table's key ("040704b0") and its values, in order.
    QString tableKey;
    QList<std::pair<QString, QString>> strings;
};

// The bytes of a resource (little-endian, blocks aligned to four bytes).
QByteArray writeVersionResource(const VersionResourceContent& content);

// A resource read back; queried by block paths as the system's version
// functions are: "\" for the fixed block, "\VarFileInfo\Translation",
// "\StringFileInfo\040704b0\FileVersion". Names compare ignoring case.
class VersionResource {
public:
    // nullopt when the bytes are no resource; every length is checked against
    // the bytes, so a damaged one gives fewer blocks, never a bad read.
    static std::optional<VersionResource> parse(QByteArrayView bytes);

    // The value of the block at path; nullopt when there is no such block.
    std::optional<QByteArray> value(const QString& path) const;
    // A text value up to its terminating NUL.
    std::optional<QString> text(const QString& path) const;

private:
    struct Block {
        QString key;
        quint16 type = 0; // 1: text
        QByteArray value;
        QList<Block> children;
    };
    static std::optional<Block> parseBlock(QByteArrayView bytes, qsizetype offset, qsizetype end, int depth,
                                           qsizetype* length);
    const Block* find(const QString& path) const;

    Block m_root;
};

// The version resource in the file's section kVersionSection (the file an
// executable in the platform's format); nullopt when it has none or cannot be read.
std::optional<QByteArray> readVersionSection(const QString& fileName);

} // namespace kolvu
