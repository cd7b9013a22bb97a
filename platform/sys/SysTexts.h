#pragma once
// The file layer's and the ZIP archive's texts that users see, by string-table
// id with the German text built in (see platform/core/TextSource.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace kolvu::sys {

namespace txt {
constexpr int FileNotWritten = 60978;
constexpr int FileNotCreated = 60979;
constexpr int FolderNotCreated = 60980;
constexpr int NotFlushed = 60981;
constexpr int DiskFull = 60982;
constexpr int DiskReadOnly = 60983;
constexpr int NoWriteRight = 60984;
constexpr int NoFolder = 60985;
constexpr int OtherDisk = 60986;
constexpr int NoZip = 60987;
constexpr int ZipDamaged = 60988;
constexpr int ZipChecksum = 60989;
constexpr int ZipUnreadable = 60990;
constexpr int ZipNotOpened = 60991;
constexpr int ZipMethod = 60992;
constexpr int ZipEncrypted = 60993;
constexpr int NoMemory = 60994;
constexpr int Stuck = 60827;
constexpr int LeftOver = 60832;
constexpr int RecordUnreadable = 60996;
constexpr int NotUndone = 60997;
constexpr int NotOurs = 60640;
constexpr int InDoubt = 60641;
constexpr int SettingsNotWritten = 60642;
constexpr int NotFinished = 60645;
} // namespace txt

// The text of the id with its values filled in.
QString sysText(int id, const QStringList& values = {});
// The German text built in (empty for an id the layer does not have).
QString builtinSysText(int id);
// The ids it has texts for.
QList<int> sysTextIds();

} // namespace kolvu::sys
