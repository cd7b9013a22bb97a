#pragma once
// TDFFileInfo: the version resource of a file as read-only properties (the main
// window's DFFileInfo1 reads the program's own for the about box).

#include "common/VersionResource.h"

#include <QObject>
#include <QString>
#include <optional>

namespace kolvu {

class TDFFileInfo : public QObject {
    Q_OBJECT

public:
    explicit TDFFileInfo(QObject* owner = nullptr);

    // Reads the file's version resource (common/VersionResource.h); a missing
    // file or one without a resource leaves every value cleared.
    void setFileName(const QString& fileName);
    const QString& FileName() const { return m_fileName; }

    // Every number 0, every flag false, every text empty (FileName too).
    void ClearVersionInfo();
    // The string value under the translation the resource lists first; empty when missing.
    QString QueryStringValue(const QString& key) const;

    quint16 MajorFileVersionMS() const { return high(m_fileVersionMS); }
    quint16 MinorFileVersionMS() const { return low(m_fileVersionMS); }
    quint16 MajorFileVersionLS() const { return high(m_fileVersionLS); }
    quint16 MinorFileVersionLS() const { return low(m_fileVersionLS); }
    quint16 MajorProductVersionMS() const { return high(m_productVersionMS); }
    quint16 MinorProductVersionMS() const { return low(m_productVersionMS); }
    quint16 MajorProductVersionLS() const { return high(m_productVersionLS); }
    quint16 MinorProductVersionLS() const { return low(m_productVersionLS); }
    quint32 FileType() const { return m_fileType; }
    const QString& FileTypeAsString() const { return m_fileTypeText; }
    quint32 FileSubType() const { return m_fileSubType; }
    const QString& FileSubTypeAsString() const { return m_fileSubTypeText; }
    quint32 FileOS() const { return m_fileOS; }
    const QString& FileOSAsString() const { return m_fileOSText; }
    quint16 MajorFileDataMS() const { return high(m_fileDateMS); }
    quint16 MinorFileDataMS() const { return low(m_fileDateMS); }
    quint16 MajorFileDataLS() const { return high(m_fileDateLS); }
    quint16 MinorFileDataLS() const { return low(m_fileDateLS); }
    quint32 FileFlagsMask() const { return m_fileFlagsMask; }
    quint32 FileFlags() const { return m_fileFlags; }
    bool IsFlagDebug() const { return flag(0x01); }
    bool IsFlagInfoinferred() const { return flag(0x10); }
    bool IsFlagPatched() const { return flag(0x04); }
    bool IsFlagPreRelease() const { return flag(0x02); }
    bool IsFlagPrivateBuild() const { return flag(0x08); }
    bool IsFlagSpecialBuild() const { return flag(0x20); }
    bool IsVersionInfo() const { return m_isVersionInfo; }

    const QString& CompanyName() const { return m_strings[0]; }
    const QString& FileDesciption() const { return m_strings[1]; }
    const QString& FileVersion() const { return m_strings[2]; }
    const QString& InternalName() const { return m_strings[3]; }
    const QString& LegalCopyright() const { return m_strings[4]; }
    const QString& LegalTrademarks() const { return m_strings[5]; }
    const QString& OriginalFilename() const { return m_strings[6]; }
    const QString& ProductName() const { return m_strings[7]; }
    const QString& ProductVersion() const { return m_strings[8]; }
    const QString& Comments() const { return m_strings[9]; }
    const QString& SpecialBuild() const { return m_strings[10]; }
    const QString& PrivateBuild() const { return m_strings[11]; }

    // The texts of the fixed block's numbers; empty for a value outside the tables.
    static QString fileOSText(quint32 os);
    static QString fileTypeText(quint32 type);
    static QString fileSubTypeText(quint32 type, quint32 subType);

private:
    static quint16 high(quint32 value) { return quint16(value >> 16); }
    static quint16 low(quint32 value) { return quint16(value & 0xffff); }
    bool flag(quint32 bit) const { return (m_fileFlagsMask & bit) && (m_fileFlags & bit); }
    void SetFileTypeText();
    void SetFileOSText();

    QString m_fileName;
    quint32 m_fileVersionMS = 0;
    quint32 m_fileVersionLS = 0;
    quint32 m_productVersionMS = 0;
    quint32 m_productVersionLS = 0;
    quint32 m_fileType = 0;
    quint32 m_fileSubType = 0;
    quint32 m_fileOS = 0;
    quint32 m_fileDateMS = 0;
    quint32 m_fileDateLS = 0;
    quint32 m_fileFlagsMask = 0;
    quint32 m_fileFlags = 0;
    bool m_isVersionInfo = false;
    QString m_fileTypeText;
    QString m_fileSubTypeText;
    QString m_fileOSText;
    QString m_strings[12];
    QString m_translationKey; // "040704b0"; empty without a translation list
    std::optional<VersionResource> m_resource;
};

} // namespace kolvu
