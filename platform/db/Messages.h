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
// Conversions, the engine's own SQL and filter errors, its faults of use.
constexpr int ValueOfField = 61300;
constexpr int NoWholeNumberInRange = 61301;
constexpr int TooLargeForInteger = 61302;
constexpr int ValueOfParameter = 61303;
constexpr int EmptyStatement = 61304;
constexpr int ParameterNotInStatement = 61305;
constexpr int TooManyParameters = 61306;
constexpr int QueryWithoutStatement = 61307;
constexpr int StatementWithoutRows = 61308;
constexpr int NoTransaction = 61309;
constexpr int NoSuchParameter = 61310;
constexpr int FilterValueExpected = 61320;
constexpr int FilterUnclosedText = 61321;
constexpr int FilterUnclosedName = 61322;
constexpr int FilterEmptyName = 61323;
constexpr int FilterBadNumber = 61324;
constexpr int FilterUnexpectedCharacter = 61325;
constexpr int FilterExtraBracket = 61326;
constexpr int FilterAndOrEndExpected = 61327;
constexpr int FilterTooDeep = 61328;
constexpr int FilterBracketNotClosed = 61329;
constexpr int FilterEndsBeforeValue = 61330;
constexpr int FilterNullWithNull = 61331;
constexpr int FilterNullOnlyEqual = 61332;
constexpr int FilterNullComparisonExpected = 61333;
constexpr int FilterNullAfterIs = 61334;
constexpr int FilterPatternExpected = 61335;
constexpr int FilterEndsBeforeComparison = 61336;
constexpr int FilterOperatorExpected = 61337;
constexpr int FilterBracketAfterIn = 61338;
constexpr int FilterOnlyValuesInList = 61339;
constexpr int FilterCommaOrBracketExpected = 61340;
constexpr int FilterNoSuchField = 61341;
constexpr int FilterWithoutTable = 61342;
constexpr int CopyFailed = 61350;
constexpr int CopyLocked = 61351;
constexpr int DotLockMissing = 61352;
constexpr int LockTakenMeanwhile = 61353;
constexpr int LockFolderNotRemoved = 61354;
constexpr int DotLockProtocol = 61355;
constexpr int PosixLockProtocol = 61356;
constexpr int LockFileNotWritten = 61357;
constexpr int BulkNoSuchField = 61360;
constexpr int WorkFinished = 61361;
constexpr int NoSuchField = 61363;
constexpr int FieldTwice = 61364;
constexpr int CalculatedOnlyWhileCalculating = 61365;
constexpr int NoChangeWhileCalculating = 61366;
constexpr int NotEditing = 61367;
constexpr int FieldWithoutColumn = 61368;
constexpr int NoSearchFields = 61369;
constexpr int SearchValuesDoNotFit = 61370;
constexpr int FunctionsNotRegistered = 61371;
constexpr int TypeOnlyWhileClosed = 61372;
constexpr int NoTableName = 61373;
constexpr int NoSuchIndex = 61374;
constexpr int DetailFieldsDoNotFit = 61375;
constexpr int RecordNotPlainFile = 61376; // something else lies where the protocol's record belongs
constexpr int OthersNotKnown = 61377;     // who else works on the file could not be found out
constexpr int LockIsAFile = 61378;        // a plain file lies where the lock folder belongs
constexpr int NoAmount = 61380;
constexpr int TooManyDecimals = 61381;
constexpr int TooLarge = 61382;
constexpr int SignedAmount = 61383;
constexpr int NotEuro = 61384;
constexpr int FirstInner = ValueOfField;
constexpr int LastInner = NotEuro;
// The data folder's lock (the program's own range of ids).
constexpr int LockedBy = 60100;                 // Die Datenbank wird gerade von #1# benutzt (seit #2#)…
constexpr int OthersUseOtherProtocol = 60101;   // the folder changes to the dot lock: others must close first
constexpr int UnknownLockProtocol = 60102;      // the folder's record names a protocol we do not know
constexpr int CannotRecordLockProtocol = 60103; // the dot lock cannot be used or recorded
constexpr int FirstLockMessage = LockedBy;
constexpr int LastLockMessage = CannotRecordLockProtocol;
constexpr int LockLost = 60140;       // this desk's lock was cleared while it did not answer
constexpr int NameCacheShare = 60141; // the share keeps showing removed folders: how to mount it
constexpr int FirstLockLossMessage = LockLost;
constexpr int LastLockLossMessage = NameCacheShare;
} // namespace msg

// The text of an engine message; the values fill "#1#" and "#2#".
QString message(int id, const QString& first = {}, const QString& second = {});
// The German text built in (empty for an id the engine does not have).
QString builtinMessage(int id);

// Where other texts come from (nullptr: the built-in ones); nullopt keeps the built-in text.
using MessageSource = std::function<std::optional<QString>(int id)>;
void setMessageSource(MessageSource source);

} // namespace kolvu::db
