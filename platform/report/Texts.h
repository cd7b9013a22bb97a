#pragma once
// The report engine's texts that users see (its windows, printing, the
// template reader's faults), by string-table id with the German text built in.
// The program's string table supplies them once it is there, so a language
// file translates them. "#1#", "#2#", "#3#" are filled literally.

#include <QList>
#include <QString>

namespace kolvu::report {

namespace txt {
constexpr int PreviewTitle = 60700; // "Vorschau - #1#"
constexpr int FirstPage = 60701;
constexpr int PreviousPage = 60702;
constexpr int NextPage = 60703;
constexpr int LastPage = 60704;
constexpr int PageWidth = 60705;
constexpr int WholePage = 60706;
constexpr int PageSetup = 60707;
constexpr int Print = 60708;
constexpr int SavePdf = 60709;
constexpr int Close = 60710;
constexpr int OfPages = 60711; // " von #1# "
constexpr int PdfFilter = 60712;
constexpr int NoPages = 60713;
constexpr int PrinterRefused = 60714;
constexpr int NoDefaultPrinter = 60715;
constexpr int EditorTitle = 60716; // "Vorlage bearbeiten - #1#"
constexpr int VariableMark = 60717;
constexpr int NamesLabel = 60718;
constexpr int Check = 60719;
constexpr int Preview = 60720;
constexpr int Save = 60721;
constexpr int TemplateFine = 60722;
constexpr int SaveWithError = 60723;
constexpr int NoSaveFolder = 60724;
constexpr int NotSaved = 60725;
constexpr int Saved = 60726;
constexpr int CloseUnsaved = 60727;
constexpr int AtLineColumn = 60728; // "Zeile #1#, Spalte #2#: #3#"
constexpr int XmlEndsEarly = 60729;
constexpr int XmlNotWellFormed = 60730;
constexpr int XmlUnexpected = 60731;
constexpr int XmlFault = 60732;
constexpr int FileNotWritten = 60733;
constexpr int PdfNotMade = 60734;
constexpr int XmlTagMismatch = 60735;
// The template reader's and checker's findings.
constexpr int UnknownAttribute = 61100;
constexpr int MissingAttribute = 61101;
constexpr int NotANumber = 61102;
constexpr int NotAFlag = 61103;
constexpr int BadFontSize = 61104;
constexpr int InExpression = 61105;
constexpr int NoSize = 61106;
constexpr int UnknownFrame = 61107;
constexpr int UnknownAlignment = 61108;
constexpr int UnknownColour = 61109;
constexpr int UnknownBarcodeType = 61110;
constexpr int ImageOutsideFolder = 61111;
constexpr int UnknownElement = 61112;
constexpr int UnknownBandType = 61113;
constexpr int BadBandSize = 61114;
constexpr int ColumnsOnlyInDetail = 61115;
constexpr int GroupBandOutsideGroup = 61116;
constexpr int BandTwice = 61117;
constexpr int GroupWithoutExpression = 61118;
constexpr int OnlyBandsInGroup = 61119;
constexpr int GroupBands = 61120;
constexpr int VariableWithoutName = 61121;
constexpr int VariableTwice = 61122;
constexpr int UnknownPaper = 61123;
constexpr int UnreadableMargins = 61124;
constexpr int MarginCount = 61125;
constexpr int NoRoomInsideMargins = 61126;
constexpr int EmptyTemplate = 61127;
constexpr int StartsWithReport = 61128;
constexpr int NothingAfterReport = 61129;
constexpr int TemplateNotFound = 61130;
constexpr int TemplateUnreadable = 61131;
constexpr int NoSuchField = 61132;
constexpr int NeitherFieldNorVariable = 61133;
constexpr int UnexpectedCharacter = 61140;
constexpr int NestedTooDeeply = 61141;
constexpr int NestedAggregate = 61142;
constexpr int UnclosedQuote = 61143;
constexpr int IncompleteExpression = 61144;
constexpr int ClosingBracketExpected = 61145;
constexpr int FieldNameExpected = 61146;
constexpr int UnknownDataSource = 61147;
constexpr int UnknownFunction = 61148;
constexpr int WrongArgumentCount = 61149;
constexpr int EvaluatedTooDeeply = 61150;
constexpr int UnknownName = 61151;
constexpr int UnknownField = 61152;
constexpr int NumberExpected = 61153;
constexpr int TooManyDays = 61154;
constexpr int DivisionByZero = 61155;
constexpr int ExpressionExpected = 61156;
constexpr int ClosingSquareBracketMissing = 61157;
constexpr int ImageMissing = 61160;
constexpr int BarcodeFault = 61161;
constexpr int NoCode = 61162;
constexpr int NotAnEan = 61163;
constexpr int NoMemory = 61164;
} // namespace txt

// The text of the id with its values filled in.
QString reportText(int id, const QStringList& values = {});
QString reportText(int id, const QString& first, const QString& second = {});
// The German text built in (empty for an id the engine does not have).
QString builtinReportText(int id);
// The ids it has texts for.
QList<int> reportTextIds();

} // namespace kolvu::report
