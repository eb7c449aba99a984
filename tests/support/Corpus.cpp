/*
 * Builds test file paths under one folder fixed when the program is compiled, and counts the
 * corpus as present only if both folders exist.
 */
#include "Corpus.h"

#include <QDir>
#include <QFileInfo>

QString corpusFolder()
{
    return QStringLiteral(ORVALLE_TEST_MIDI_FOLDER);
}

QString corpusFile(const QString& relative)
{
    return QDir(corpusFolder()).filePath(relative);
}

bool corpusPresent()
{
    return QFileInfo(corpusFile(QStringLiteral("good"))).isDir() && QFileInfo(corpusFile(QStringLiteral("bad"))).isDir();
}
