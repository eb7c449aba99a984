#pragma once

#include <QString>

// Where "Inital.dat" lives: in the program's folder (strPATH, which ends in a
// separator) when that folder can be written, as in a build tree or a copy in
// the user's own folders. A program installed system-wide cannot write there,
// so its settings are kept under the same name in the user's configuration
// folder for the program instead, where they survive from run to run.
QString settingsFilePath(const QString& programFolder, bool programFolderWritable);

// The same, asking the file system whether the program's folder can be written.
QString settingsFilePath(const QString& programFolder);
