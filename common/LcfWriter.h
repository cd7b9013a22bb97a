#pragma once
// Builds language files: their resources and the module image that carries them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kolvu {

// Writer of the language-file layout that TLcf reads; the build's generator and the
// tests use it. Output is deterministic (no time stamps).
class LcfWriter {
public:
    // A text per slot; nullopt is written as a negative length ("no text").
    using Slots = QList<std::optional<QString>>;

    struct Resource {
        QString name; // stored in upper case, as the resource compiler does
        QByteArray data;
    };
    struct FormEntry {
        QByteArray key; // "Component-Property.Path", 8-bit
        Slots texts;    // one per language position
    };

    // Fixed places in every image from moduleImage(), for tests that damage it.
    static constexpr int kPeHeaderOffset = 0x40;
    static constexpr int kResourceDirectoryEntry = 0xC8; // RVA and size of the resources
    static constexpr int kSectionHeader = 0x138;
    static constexpr int kResourceSectionStart = 0x200;
    static constexpr quint32 kResourceRva = 0x1000;

    // "LCHEADER" with flags and language ids; with code pages the contents of an
    // "LCHEADE2" resource (same magic, code pages after the ids).
    static QByteArray headerResource(const QList<int>& languages, quint32 flags = 0,
                                     const QList<int>& codePages = {});
    // A table of 8-byte slots (offset, byte length) followed by the UTF-16LE texts.
    static QByteArray stringResource(const Slots& texts);
    // Note text, entry count, entry table, entries; languageCount slots per entry.
    static QByteArray formResource(const QList<FormEntry>& entries, int languageCount,
                                   const QByteArray& note = {});
    // A resource-only 32-bit module holding the resources as RCDATA, one section ".rsrc".
    static QByteArray moduleImage(const QList<Resource>& resources);
};

} // namespace kolvu
