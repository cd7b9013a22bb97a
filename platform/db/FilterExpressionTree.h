#pragma once
// The parsed form of a filter expression, shared by its parser and its
// evaluator; not for use outside them.

#include "platform/db/FilterExpression.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

namespace kolvu::db::filter {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

struct Operand {
    enum Kind { Field, Const, Null } kind = Null;
    int index = -1; // into the field list or the constants
};

enum class NodeKind { All, And, Or, Not, Compare, IsNull, In, Like, Matches };

} // namespace kolvu::db::filter

namespace kolvu::db {

struct FilterExpression::Constant {
    QString text;
    QString folded;
    bool hasPrefix = false; // a quoted text ending in "*"
    QString prefix;
    QString prefixFolded;
    bool isNumber = false;
    bool isInteger = false;
    qint64 integer = 0;
    double number = 0;
    QDate date; // valid when the text reads as a date
    QTime time; // valid when a time follows the date
    // UTF-8 of the texts above, for comparing with stored cells; the flags say
    // which of them are ASCII (only those compare byte by byte).
    QByteArray textUtf8;
    QByteArray foldedUtf8;
    QByteArray prefixUtf8;
    QByteArray prefixFoldedUtf8;
    bool textAscii = false;
    bool foldedAscii = false;
    bool prefixAscii = false;
    bool prefixFoldedAscii = false;
};

struct FilterExpression::Node {
    filter::NodeKind kind = filter::NodeKind::All;
    int left = -1;             // the operand of Not
    std::vector<int> children; // the operands of And and Or, in order
    filter::Op op = filter::Op::Eq;
    filter::Operand a;
    filter::Operand b;
    bool negate = false;
    std::vector<int> constants; // the list of In
};

} // namespace kolvu::db
