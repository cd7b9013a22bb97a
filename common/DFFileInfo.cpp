/*
 * Fills TDFFileInfo from a file's version resource. setFileName clears every value, reads the
 * version section and parses it with VersionResource, then takes the numbers from the fixed block
 * under "\\" and the strings from the first listed translation. The parsed resource stays in
 * m_resource, so QueryStringValue can look up further strings until the next setFileName or
 * ClearVersionInfo. The static text routines turn the fixed block's type, subtype and OS numbers
 * into names by searching small tables in order.
 */
#include "common/DFFileInfo.h"

#include <QFileInfo>
#include <QtEndian>

namespace kolvu {

namespace {

// Keys of the standard string values in the order of m_strings: index i here fills m_strings[i],
// which the header's accessors read (CompanyName is 0, PrivateBuild 11).
const char* const kStringNames[12] = {
    "CompanyName",    "FileDescription", "FileVersion",      "InternalName",
    "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
    "ProductVersion", "Comments",        "SpecialBuild",     "PrivateBuild",
};

struct Named {
    quint32 value;
    const char* text;
};

// Linear search for the first entry with the value, returned as Latin-1 text; an empty string when
// no entry matches.
template <std::size_t N> QString lookUp(const Named (&table)[N], quint32 value) {
    for (const Named& entry : table) {
        if (entry.value == value) {
            return QString::fromLatin1(entry.text);
        }
    }
    return {};
}

// The only file types whose subtypes have names; fileSubTypeText gives every other type an empty
// text.
constexpr quint32 kTypeDriver = 3;
constexpr quint32 kTypeFont = 4;

} // namespace

TDFFileInfo::TDFFileInfo(QObject* owner) : QObject(owner) {
    ClearVersionInfo();
}

void TDFFileInfo::ClearVersionInfo() {
    m_fileName.clear();
    m_fileVersionMS = m_fileVersionLS = m_productVersionMS = m_productVersionLS = 0;
    m_fileType = m_fileSubType = m_fileOS = 0;
    m_fileDateMS = m_fileDateLS = 0;
    m_fileFlagsMask = m_fileFlags = 0;
    m_isVersionInfo = false;
    m_fileTypeText.clear();
    m_fileSubTypeText.clear();
    m_fileOSText.clear();
    for (QString& text : m_strings) {
        text.clear();
    }
    m_translationKey.clear();
    m_resource.reset();
}

void TDFFileInfo::setFileName(const QString& fileName) {
    // Clearing first means any early return below leaves every value empty, while FileName still
    // reports the name asked for.
    ClearVersionInfo();
    m_fileName = fileName;
    // Only an existing regular file is read; an empty name or a directory stops here.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        return;
    }
    const std::optional<QByteArray> bytes = readVersionSection(fileName);
    if (!bytes) {
        return;
    }
    m_resource = VersionResource::parse(*bytes);
    if (!m_resource) {
        return;
    }
    // The fixed block counts only when it has at least 52 bytes, enough for the thirteen dwords
    // indexed 0 to 12, and when dword 0 equals kFixedBlockSignature. Otherwise the numbers stay 0
    // and IsVersionInfo stays false, but the strings may still be read.
    const std::optional<QByteArray> fixed = m_resource->value(QStringLiteral("\\"));
    if (fixed && fixed->size() >= 52 &&
        qFromLittleEndian<quint32>(fixed->constData()) == kFixedBlockSignature) {
        // dword(i) reads the little-endian 32-bit value at byte 4*i; dword 1 is not used.
        auto dword = [&fixed](int index) {
            return qFromLittleEndian<quint32>(fixed->constData() + 4 * index);
        };
        m_fileVersionMS = dword(2);
        m_fileVersionLS = dword(3);
        m_productVersionMS = dword(4);
        m_productVersionLS = dword(5);
        m_fileFlagsMask = dword(6);
        m_fileFlags = dword(7);
        m_fileOS = dword(8);
        m_fileType = dword(9);
        m_fileSubType = dword(10);
        m_fileDateMS = dword(11);
        m_fileDateLS = dword(12);
        SetFileTypeText();
        SetFileOSText();
        m_isVersionInfo = true;
    }
    const std::optional<QByteArray> translations =
        m_resource->value(QStringLiteral("\\VarFileInfo\\Translation"));
    // Only the first translation pair counts. Its language and code page each become four
    // lower-case hex digits: language 0x0c0a and code page 0x04e4 give "0c0a04e4". With fewer than
    // 4 bytes, the key and all twelve strings stay empty.
    if (translations && translations->size() >= 4) {
        const quint16 language = qFromLittleEndian<quint16>(translations->constData());
        const quint16 codePage = qFromLittleEndian<quint16>(translations->constData() + 2);
        m_translationKey = QStringLiteral("%1%2")
                               .arg(language, 4, 16, QLatin1Char('0'))
                               .arg(codePage, 4, 16, QLatin1Char('0'));
        for (int i = 0; i < 12; ++i) {
            m_strings[i] = QueryStringValue(QString::fromLatin1(kStringNames[i]));
        }
    }
}

QString TDFFileInfo::QueryStringValue(const QString& key) const {
    // Empty after ClearVersionInfo or without a translation key; a string the resource lacks also
    // gives an empty text.
    if (!m_resource || m_translationKey.isEmpty()) {
        return {};
    }
    return m_resource->text(QStringLiteral("\\StringFileInfo\\") + m_translationKey + QLatin1Char('\\') + key)
        .value_or(QString());
}

QString TDFFileInfo::fileOSText(quint32 os) {
    static const Named table[] = {
        {0, "VOS_UNKNOWN"},
        {0x10000, "VOS_DOS"},
        {0x20000, "VOS_OS216"},
        {0x30000, "VOS_OS232"},
        {0x40000, "VOS_NT"},
        {1, "VOS__WINDOWS16"},
        {2, "VOS__PM16"},
        {3, "VOS__PM32"},
        {4, "VOS__WINDOWS32"},
        {0x10001, "VOS_DOS_WINDOWS16"},
        {0x10004, "VOS_DOS_WINDOWS32"},
        {0x20002, "VOS_OS216_PM16"},
        {0x30003, "VOS_OS232_PM32"},
        {0x40004, "VOS_NT_WINDOWS32"},
    };
    return lookUp(table, os);
}

QString TDFFileInfo::fileTypeText(quint32 type) {
    static const Named table[] = {
        {0, "VFT_UNKNOWN"}, {1, "VFT_APP"}, {2, "VFT_DLL"},        {3, "VFT_DRV"},
        {4, "VFT_FONT"},    {5, "VFT_VXD"}, {7, "VFT_STATIC_LIB"},
    };
    return lookUp(table, type);
}

QString TDFFileInfo::fileSubTypeText(quint32 type, quint32 subType) {
    static const Named drivers[] = {
        {0, "VFT2_UNKNOWN"},      {1, "VFT2_DRV_PRINTER"}, {2, "VFT2_DRV_KEYBOARD"},
        {3, "VFT2_DRV_LANGUAGE"}, {4, "VFT2_DRV_DISPLAY"}, {5, "VFT2_DRV_MOUSE"},
        {6, "VFT2_DRV_NETWORK"},  {7, "VFT2_DRV_SYSTEM"},  {8, "VFT2_DRV_INSTALLABLE"},
        {9, "VFT2_DRV_SOUND"},    {10, "VFT2_DRV_COMM"},
    };
    static const Named fonts[] = {
        {1, "VFT2_FONT_RASTER"},
        {2, "VFT2_FONT_VECTOR"},
        {3, "VFT2_FONT_TRUETYPE"},
    };
    // For a font, subtype 0 has no entry in the table and so gives an empty text.
    if (type == kTypeDriver) {
        return lookUp(drivers, subType);
    }
    if (type == kTypeFont) {
        return lookUp(fonts, subType);
    }
    return {};
}

void TDFFileInfo::SetFileTypeText() {
    m_fileTypeText = fileTypeText(m_fileType);
    m_fileSubTypeText = fileSubTypeText(m_fileType, m_fileSubType);
}

void TDFFileInfo::SetFileOSText() {
    m_fileOSText = fileOSText(m_fileOS);
}

} // namespace kolvu
