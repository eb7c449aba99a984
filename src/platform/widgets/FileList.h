#pragma once

#include <QListWidget>
#include <QStringList>

#include <cstdint>

// The bare names of the files in folder that match pattern (wildcards,
// several separated by ";", letter case ignored), in natural order, each as
// the system gives it (FileNames.h). Regular files only; symbolic links count
// as their targets, broken ones not at all. At most maxCount names, the first
// in that order.
QStringList matchingFiles(const QString& folder, const QString& pattern, qsizetype maxCount);
// Whether a file's bare name matches pattern, as the list matches its files.
bool matchesPattern(const QString& pattern, const QString& name);

// The names of the files of one folder that match a pattern, each shown as
// well as it can be read and given by its real bytes. Entries are
// counted and indexed in 16 bits, so the list holds at most 32767 of them.
// A selection made by the user, with the mouse or the keyboard, raises
// userSelected(); one made by setListIndex() raises nothing. The user moves
// the selection but cannot clear it: the player goes on from the entry that
// is selected.
class FileList : public QListWidget {
    Q_OBJECT
public:
    static constexpr std::int16_t MaxEntries = 32767;

    explicit FileList(QWidget* parent = nullptr);

    QString pattern() const;
    void setPattern(const QString& pattern);

    QString path() const;
    // Reads folder afresh, every time; afterwards nothing is selected.
    void setPath(const QString& folder);
    // Whether the folder, as last read, holds more matching files than the
    // list can: then it holds the first of them in its order.
    bool cutShort() const;
    // Whether a file of this name in a folder cut short would come after the
    // last entry, where no reading of the folder could list it.
    bool pastTheLimit(const QString& name) const;

    std::int16_t listCount() const;
    // The selected entry, -1 when none is.
    std::int16_t listIndex() const;
    // Selects an entry, or nothing for -1; throws std::out_of_range otherwise.
    void setListIndex(std::int16_t index);
    // The entry's name by its bytes (FileNames.h), as the folder holds it.
    QString entry(std::int16_t index) const;
    // The selected entry's name; empty when none is selected.
    QString fileName() const;

signals:
    void userSelected();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportIfMoved(std::int16_t before);

    QString m_pattern;
    QString m_path;
    bool m_cutShort = false;
};
