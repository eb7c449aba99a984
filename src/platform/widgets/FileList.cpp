#include "FileList.h"

#include "FileNames.h"
#include "FolderEntries.h"
#include "NaturalOrder.h"

#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The entry's name as the system gave it, beside the text shown.
constexpr int NameRole = Qt::UserRole;

// The pattern's wildcards, case ignored, each made into an expression once: made for every
// name, they cost four times the rest of reading a folder.
class PatternMatcher {
public:
    explicit PatternMatcher(const QString& pattern)
    {
        for (const QString& wildcard : pattern.split(u';', Qt::SkipEmptyParts))
            m_expressions.push_back(QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive));
    }

    // The wildcards see the name as it reads: the pattern's characters are all valid, and a
    // regular expression takes no byte that fits nothing.
    bool matches(const QString& name) const
    {
        const QString shown = shownName(name);
        return std::any_of(m_expressions.begin(), m_expressions.end(), [&shown](const QRegularExpression& expression) {
            return expression.match(shown).hasMatch();
        });
    }

private:
    std::vector<QRegularExpression> m_expressions;
};

}  // namespace

QStringList matchingFiles(const QString& folder, const QString& pattern, qsizetype maxCount)
{
    if (folder.isEmpty())
        return {};
    const PatternMatcher matcher(pattern);
    QStringList names;
    // Regular files only: played, a device or a FIFO would block the window or never end.
    for (const FolderEntry& entry : folderEntries(folder))
        if (entry.isRegularFile && matcher.matches(entry.name))
            names << entry.name;
    std::sort(names.begin(), names.end(), naturalLess);
    if (names.size() > maxCount)
        names.resize(maxCount);
    return names;
}

bool matchesPattern(const QString& pattern, const QString& name)
{
    return PatternMatcher(pattern).matches(name);
}

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

QString FileList::pattern() const
{
    return m_pattern;
}

void FileList::setPattern(const QString& pattern)
{
    m_pattern = pattern;
}

QString FileList::path() const
{
    return m_path;
}

void FileList::setPath(const QString& folder)
{
    m_path = folder;
    clear();
    QStringList names = matchingFiles(m_path, m_pattern, MaxEntries + 1);
    m_cutShort = names.size() > MaxEntries;
    if (m_cutShort)
        names.resize(MaxEntries);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(shownName(name), this);
        item->setData(NameRole, name);
    }
}

bool FileList::cutShort() const
{
    return m_cutShort;
}

bool FileList::pastTheLimit(const QString& name) const
{
    return m_cutShort && naturalLess(entry(static_cast<std::int16_t>(count() - 1)), name);
}

std::int16_t FileList::listCount() const
{
    return static_cast<std::int16_t>(count());
}

std::int16_t FileList::listIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    // setPath() caps the entries at 32767, so the row always fits the cast.
    return selected.isEmpty() ? std::int16_t{-1} : static_cast<std::int16_t>(row(selected.first()));
}

void FileList::setListIndex(std::int16_t index)
{
    if (index < -1 || index >= count())
        throw std::out_of_range("no such file list entry");
    if (index == -1) {
        clearSelection();
        // clearSelection() leaves the current item in place, so that is dropped too.
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
}

QString FileList::entry(std::int16_t index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(NameRole).toString() : QString();
}

QString FileList::fileName() const
{
    return entry(listIndex());
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    // A click beside the entries, Ctrl+click and Ctrl+Space would clear the selection.
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    // The index is invalid beside the entries, and Deselect comes from Ctrl on the selected entry;
    // NoUpdate keeps the selection in both cases.
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void FileList::mousePressEvent(QMouseEvent* event)
{
    const std::int16_t before = listIndex();
    const bool onEntry = itemAt(event->position().toPoint()) != nullptr;
    QListWidget::mousePressEvent(event);
    // A click on the entry already selected chooses it again.
    if (onEntry && event->button() == Qt::LeftButton && listIndex() != -1)
        emit userSelected();
    else
        reportIfMoved(before);
}

void FileList::mouseMoveEvent(QMouseEvent* event)
{
    const std::int16_t before = listIndex();
    QListWidget::mouseMoveEvent(event);
    reportIfMoved(before);
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    const std::int16_t before = listIndex();
    QListWidget::keyPressEvent(event);
    reportIfMoved(before);
}

void FileList::reportIfMoved(std::int16_t before)
{
    const std::int16_t now = listIndex();
    // From 3 to 4 is reported; staying on 3, or ending with nothing selected, is not.
    if (now != -1 && now != before)
        emit userSelected();
}
