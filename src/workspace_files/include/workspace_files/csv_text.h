#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace spotra {

// Fields of the CSV tables the program writes (RFC 4180): a field is quoted, its quotes doubled,
// where it holds a comma, a quote or a line break.
QByteArray csvField(const QByteArray &utf8);

// One record of a table: its fields, each already made a field (csvField(), csvTextField(), or a
// number, which needs no quoting), joined by commas and ended by CR LF.
QByteArray csvRecord(const QList<QByteArray> &fields);

// A field of text written by the program from a name (a picture's, a class's), never from a
// number. A spreadsheet would take a cell that starts with "=", "+", "-" or "@" (or with a tab or a
// carriage return, which some of them skip first) for a formula and run it; such a name is
// written with a "'" before it, which the spreadsheets take as "this is text" and do not show.
QByteArray csvTextField(const QString &text);

// The name a text field stands for: the field with the "'" that csvTextField() put before it
// taken off again. Every other field is its own name.
QString textOfCsvField(const QString &field);

} // namespace spotra
