#pragma once
// A dataset's filter expression ("aktiv='T'", the query dialog's conditions),
// parsed once into a tree and evaluated in-process row by row; never pasted
// into SQL.
//
// Grammar (keywords in any case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | '(' expr ')' | predicate
//   (brackets and NOT nest at most kMaxFilterDepth deep; chains of AND and OR
//   may be as long as the text)
//   predicate  := operand op operand            op: = <> != < > <= >=
//               | operand IS [NOT] NULL
//               | operand [NOT] IN '(' constant { ',' constant } ')'
//               | operand [NOT] LIKE string       ('%' and '_')
//               | operand [NOT] MATCHES string    ('*' and '?')
//   operand    := field | constant | NULL
//   field      := Name | Name.Name | [any text but ']']
//   constant   := 'text' | "text" (a doubled quote stands for one) | number | -number
//
// Comparing: a numeric field with a constant that reads as a number compares
// as numbers ("10,5" and "10.5" both read as ten and a half); a date field with a
// constant that reads as a date compares as dates (a date-time field with a
// date alone compares by its date); a date field with any other non-empty
// constant matches nothing. Everything else compares as text in German order
// (see GermanText.h). A null or empty field counts as the empty text: it
// equals '' and lies below every other value ("Medientyp < 1" finds the copies
// without a media type). IS NULL holds for null and for empty text.
// With "=" (and "<>") a quoted constant ending in "*" tests whether the text
// begins with what stands before the "*", unless partial comparing is off.
//
// An unknown field name does not fail the parse: bind() reports it, and
// matches() throws FilterError with "Feld 'X' nicht gefunden" when it meets it.

#include "platform/db/Values.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kolvu::db {

struct CellView;

// An error met while evaluating a filter (unknown field, filter not bound).
class FilterError : public std::runtime_error {
public:
    explicit FilterError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// How the date constants of filter texts are read. The default reads ISO
// ("2024-01-05") and month, day and year separated by "/", "." or "-"
// ("01/05/2024", "01.05.2024"): the order in which the query dialog writes
// its dates whatever the language. An empty function restores the default.
void setFilterDateParser(std::function<QDate(const QString&)> parser);
QDate defaultFilterDate(const QString& text);

// How deep brackets and NOT may nest in a filter text: deeper texts are refused,
// so that neither parsing nor evaluating can exhaust the stack.
inline constexpr int kMaxFilterDepth = 100;

// A parsed filter expression.
class FilterExpression {
public:
    ~FilterExpression();
    FilterExpression(const FilterExpression&) = delete;
    FilterExpression& operator=(const FilterExpression&) = delete;

    // nullptr and a German message in *error when the text is malformed. An
    // empty or blank text gives an expression that lets every row pass.
    static std::unique_ptr<FilterExpression> parse(const QString& text, QString* error);

    // value(field, &found) returns the row's value; found = false means there
    // is no such field (FilterError).
    bool matches(const std::function<QVariant(const QString& field, bool* found)>& value,
                 bool caseInsensitive, bool partialCompare) const;

    // Field names as written, each once (the first spelling; names ignore case).
    QStringList fieldNames() const;

    // Resolves the field names to column indices once (indexOf gives -1 for an
    // unknown name); false and "Feld 'X' nicht gefunden" when one is unknown.
    bool bind(const std::function<int(const QString&)>& indexOf, QString* error = nullptr);
    bool isBound() const;
    // The fast evaluation over a bound expression; throws FilterError when not bound.
    bool matchesIndexed(const std::function<QVariant(int)>& value, bool caseInsensitive,
                        bool partialCompare) const;

    // Reading bound fields from a row's stored cells (RowStore.h): for each
    // index that bind() resolved, the column of its cells and the field's type,
    // or column -1 for a field read only as a value (calculated, looked up).
    void bindColumns(const std::function<std::pair<int, FieldType>(int index)>& columnOf);
    // What matchesIndexed() gives for a row whose `columns` cells lie in `block`,
    // without building a value for a cell that decides by its stored bytes;
    // value(index) serves the others. Needs bindColumns().
    bool matchesCells(const unsigned char* block, bool wide, int columns,
                      const std::function<QVariant(int)>& value, bool caseInsensitive,
                      bool partialCompare) const;

    // The columns that bindColumns() gave the field slots (fieldNames() order; -1: none).
    std::vector<int> slotColumns() const;
    // The same for a row whose field slot i holds the stored cell cells[i]: for
    // rows the file evaluates (every slot must have a column).
    bool matchesSlotCells(const CellView* cells, bool caseInsensitive, bool partialCompare) const;

    // A condition that every row the bound expression keeps fulfils: the field
    // in `slot` holds a text that begins with the ASCII `prefix` (in German
    // folding, lower case, when `folded`), or a value that is no text. The file
    // may narrow the rows it evaluates by it, through an index.
    struct RequiredPrefix {
        int slot = -1;
        int column = -1;
        QByteArray prefix;
        bool folded = false;
    };
    std::vector<RequiredPrefix> requiredPrefixes(bool caseInsensitive, bool partialCompare) const;

    bool isEmpty() const;
    QString text() const;

    struct Node;
    struct Constant;
    struct NamedValues;
    struct IndexedValues;
    struct StoredCells;
    struct SlotCells;

private:
    FilterExpression();

    QString m_text;
    std::vector<Node> m_nodes;
    std::vector<Constant> m_constants;
    int m_root = -1;
    QStringList m_fields;
    std::vector<int> m_indices;
    struct SlotColumn {
        int column = -1;
        FieldType type = FieldType::Unknown;
    };
    std::vector<SlotColumn> m_columns; // by field slot
    bool m_bound = false;

    friend class FilterParser;
    friend class FilterEvaluator;
};

} // namespace kolvu::db
