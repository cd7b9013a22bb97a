#pragma once
// The engine's texts that users see, by id, with the German text built in. A
// higher layer may supply the texts instead (the program's string table, so
// that a language file translates them); an id it does not know keeps the
// built-in text. "#1#", "#2#" are filled with the values, never as a format.

#include <QString>
#include <functional>
#include <optional>

namespace kolvu::db {

namespace msg {
constexpr int DatabaseNotOpen = 61001;  // Die Datenbank ist nicht geöffnet.
constexpr int DataSetNotOpen = 61002;   // #1#: Die Datenmenge ist nicht geöffnet.
constexpr int DataSetReadOnly = 61003;  // #1#: Die Datenmenge kann nicht geändert werden.
constexpr int ValueRequired = 61004;    // Feld '#1#' muss einen Wert haben.
constexpr int FieldReadOnly = 61005;    // Das Feld '#1#' kann nicht geändert werden.
constexpr int ChangedElsewhere = 61006; // a row changed or deleted on another computer
constexpr int ChangedElsewhereInBulk = 61007;
constexpr int Locked = 61008;
constexpr int Constraint = 61009;
constexpr int ReadOnlyFile = 61010;
constexpr int CannotOpenFile = 61011;
constexpr int Damaged = 61012;
constexpr int DiskFull = 61013;
constexpr int ReadWriteError = 61014;
constexpr int DatabaseError = 61015;
constexpr int NotExclusive = 61016;
constexpr int NoSuchTable = 61017;
constexpr int BadFilter = 61018;
constexpr int NothingToDelete = 61019;
constexpr int CannotOpenNamedFile = 61020;
constexpr int NoInteger = 61021;
constexpr int NoNumber = 61022;
constexpr int NoDate = 61023;
constexpr int NoDateTime = 61024;
constexpr int NoTime = 61025;
constexpr int First = DatabaseNotOpen;
constexpr int Last = NoTime;
// The data folder's lock (the program's own range of ids).
constexpr int LockedBy = 60100;                 // Die Datenbank wird gerade von #1# benutzt (seit #2#)…
constexpr int OthersUseOtherProtocol = 60101;   // the folder changes to the dot lock: others must close first
constexpr int UnknownLockProtocol = 60102;      // the folder's record names a protocol we do not know
constexpr int CannotRecordLockProtocol = 60103; // the dot lock cannot be used or recorded
constexpr int FirstLockMessage = LockedBy;
constexpr int LastLockMessage = CannotRecordLockProtocol;
} // namespace msg

// The text of an engine message; the values fill "#1#" and "#2#".
QString message(int id, const QString& first = {}, const QString& second = {});
// The German text built in (empty for an id the engine does not have).
QString builtinMessage(int id);

// Where other texts come from (nullptr: the built-in ones); nullopt keeps the built-in text.
using MessageSource = std::function<std::optional<QString>(int id)>;
void setMessageSource(MessageSource source);

} // namespace kolvu::db
