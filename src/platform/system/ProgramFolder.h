#pragma once

#include <QString>

// The folder that holds the running program, with native separators.
QString programFolder();

// folder followed by the native separator, unless it already ends in one
// (as the root of a drive does).
QString withTrailingSeparator(const QString& folder);

// The full path of name in folder, with one native separator between them
// and none added after a root.
QString joinPath(const QString& folder, const QString& name);
