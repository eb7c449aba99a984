#include "SettingsFile.h"

#include "FileNames.h"
#include "FileReplacement.h"
#include "IntegerRules.h"
#include "NumberText.h"
#include "PositionValue.h"
#include "RegularFile.h"
#include "SettingsHost.h"
#include "SettingsLines.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <optional>
#include <string_view>

namespace {

std::optional<std::int16_t> readPosition(SettingsLineReader& lines)
{
    const std::optional<QByteArray> line = lines.nextLine();
    if (!line)
        return std::nullopt;
    return positionValue(std::string_view(line->constData(), static_cast<std::size_t>(line->size())));
}

// A window whose far edge would stand past the screen's is moved back until
// the two meet; one that then starts before the screen starts at 0, so a
// window wider than the screen keeps its near edge in view. Throws
// OverflowError where the screen is so much smaller than the window that the
// edge does not fit 16 bits.
std::int16_t fitted(std::int16_t position, double size, double screenSize)
{
    if (size + position > screenSize)
        position = roundToInt16(screenSize - size);
    if (position < 0)
        position = 0;
    return position;
}

bool restorePosition(SettingsHost& host, SettingsLineReader& lines)
{
    try {
        const std::optional<std::int16_t> left = readPosition(lines);
        if (!left)
            return false;
        host.setWindowLeft(fitted(*left, host.windowWidth(), host.screenWidth()));
        const std::optional<std::int16_t> top = readPosition(lines);
        if (!top)
            return false;
        host.setWindowTop(fitted(*top, host.windowHeight(), host.screenHeight()));
        return true;
    } catch (const OverflowError&) {
        return false;
    }
}

bool restoreFolder(SettingsHost& host, SettingsLineReader& lines)
{
    const std::optional<QByteArray> line = lines.nextLine();
    if (!line)
        return false;
    // By its bytes, so that a folder whose name is not valid UTF-8 comes back.
    const QString folder = nameFromBytes(*line);
    try {
        host.setDrive(host.driveOf(folder));
        host.setFolder(folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only a line of exactly "1" turns a mode on; " 1" or "1 " leave it off.
bool restorePlayModes(SettingsHost& host, SettingsLineReader& lines)
{
    for (int index : {0, 1}) {
        const std::optional<QByteArray> line = lines.nextLine();
        if (!line)
            return false;
        host.setPlayMode(index, *line == "1");
    }
    return true;
}

// The program's own folder is the last resort. Should even that be refused
// (its drive no longer offered, say), the start goes on with the lists where
// they stand.
void showProgramFolder(SettingsHost& host)
{
    const QString folder = host.programFolder();
    try {
        host.setDrive(host.driveOf(folder));
    } catch (const std::exception&) {
    }
    try {
        host.setFolder(folder);
    } catch (const std::exception&) {
    }
}

// Exact halves, neither rounded nor fitted: a window larger than the screen
// gets a negative position.
void centreWindow(SettingsHost& host)
{
    host.setWindowLeft((host.screenWidth() - host.windowWidth()) / 2);
    host.setWindowTop((host.screenHeight() - host.windowHeight()) / 2);
}

// What is left to do after the stages: a failure ends its stage and every
// later one, and the stage decides how much falls back.
enum class Fallback { None, Folder, Full };

Fallback restoreStages(SettingsHost& host, SettingsLineReader& lines)
{
    if (!restorePosition(host, lines))
        return Fallback::Full;
    if (!restoreFolder(host, lines))
        return Fallback::Folder;
    if (!restorePlayModes(host, lines))
        return Fallback::Full;
    return Fallback::None;
}

// The file's beginning, as far as it can hold the five lines: nothing when it
// is missing, unreadable or no regular file. Of a longer file, a line that
// the cap cuts short is no line at all, so the stage that needs it fails as
// if the file ended before it.
std::optional<QByteArray> settingsFileStart(const QString& path)
{
    try {
        RegularFile file(path);
        FileStart start = readAtMost(file, SettingsFileMaximumBytes);
        file.close();
        if (start.longer)
            start.bytes.truncate(start.bytes.lastIndexOf('\r') + 1);
        return start.bytes;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// A CR inside the folder would end its line early and make the rest of the
// name read as the lines after it, so such a folder is saved as its nearest
// ancestor whose name holds none: the next start then shows a real folder
// near it, and every other line reads back as it was written. A line feed
// ends no line of this file and is kept.
QString folderThatReadsBack(const QString& folder)
{
    const QString path = QDir::fromNativeSeparators(folder);
    const qsizetype firstBreak = path.indexOf(u'\r');
    if (firstBreak < 0)
        return folder;
    const qsizetype separator = path.lastIndexOf(u'/', firstBreak);
    if (separator < 0)
        return QString();
    QString ancestor = path.left(separator);
    // A drive's root keeps its separator: "/" or "C:/".
    if (ancestor.isEmpty() || ancestor.endsWith(u':'))
        ancestor = path.left(separator + 1);
    return QDir::toNativeSeparators(ancestor);
}

QByteArray settingsText(const SettingsHost& host)
{
    QByteArray text;
    const auto addLine = [&text](const QByteArray& line) { text += line + "\r\n"; };
    addLine(QByteArray::fromStdString(numberText(static_cast<float>(host.windowLeft()))));
    addLine(QByteArray::fromStdString(numberText(static_cast<float>(host.windowTop()))));
    // The folder's own bytes: for a valid name the same line as ever, so that
    // older copies read it; for another its bytes, which older copies refuse
    // and fall back from.
    addLine(bytesOfName(folderThatReadsBack(host.folder())));
    addLine(host.repeatFlag() == -1 ? "1" : "0");
    addLine(host.randomFlag() == -1 ? "1" : "0");
    return text;
}

} // namespace

void restoreSettings(SettingsHost& host, const QString& path)
{
    Fallback fallback = Fallback::Full;
    if (const std::optional<QByteArray> text = settingsFileStart(path)) {
        QBuffer buffer;
        buffer.setData(*text);
        buffer.open(QIODevice::ReadOnly);
        SettingsLineReader lines(buffer);
        fallback = restoreStages(host, lines);
    }
    if (fallback == Fallback::Full)
        centreWindow(host);
    if (fallback != Fallback::None)
        showProgramFolder(host);
}

FileSave saveSettings(const SettingsHost& host, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return saveFile(path, settingsText(host));
}

void removeUnfinishedSaves(const QString& path)
{
    removeUnfinishedReplacements(path);
}
