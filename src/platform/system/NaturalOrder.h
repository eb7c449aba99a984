#pragma once

#include <QString>

// The order in which a person expects file and folder names: letter case
// ignored and runs of digits compared by their value, so "2 Song" comes
// before "10 Song". Names that differ only in case or in leading zeros keep
// a fixed order between them.
bool naturalLess(const QString& a, const QString& b);
