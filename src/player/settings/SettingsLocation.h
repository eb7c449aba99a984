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

// Where a copy of the program stands, and so where it keeps its things.
struct ProgramPlace {
    // The program's folder of the player: the first start's folder and the
    // restore's fallback.
    QString folder;
    // The full path of "Inital.dat".
    QString settingsFile;
};

// An installed copy stands in an install prefix, its program beside the
// installed data folder ("../share/orvalle" from the usual <prefix>/bin). Its program's folder is the sample tunes installed
// there, so that the first start lists them, and its settings live in the
// user's configuration folder for the program, wherever the prefix is, even
// where the prefix can be written (~/.local). Any other copy (a build tree, an
// unpacked copy) is a folder of its own: that folder is the program's folder,
// and its settings are beside it as settingsFilePath() says.
// executableFolder: the folder of the running program, native separators.
ProgramPlace programPlace(const QString& executableFolder);
