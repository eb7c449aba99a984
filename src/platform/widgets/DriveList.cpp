/*
 * Shows the volumes in a combo box whose rows match m_volumes index for index, so a row number
 * leads straight to a root. fill() rebuilds both together with signals blocked, while a selection
 * by the user or by setDrive() reaches takeIndex(), which stores the new drive and reports it.
 */
#include "DriveList.h"

#include <QSignalBlocker>

namespace {

QString shownText(const Volume& v)
{
    return v.label.isEmpty() ? v.root : QStringLiteral("%1 [%2]").arg(v.root, v.label);
}

}  // namespace

DriveList::DriveList(std::shared_ptr<const VolumeSource> volumes, QWidget* parent)
    : QComboBox(parent), m_source(std::move(volumes))
{
    setEditable(false);
    fill();
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::takeIndex,
            Qt::DirectConnection);
}

QString DriveList::drive() const
{
    return m_drive;
}

void DriveList::setDrive(const QString& drive)
{
    // Searches the list as last filled, without asking the source again. The bare root matches as
    // well as the shown text, such as "/media/usb [MUSIC]".
    for (int i = 0; i < count(); ++i) {
        const Volume& v = m_volumes[static_cast<std::size_t>(i)];
        if (v.root == drive || shownText(v) == drive) {
            setCurrentIndex(i);
            return;
        }
    }
    throw DriveRefused("no such drive: " + drive.toStdString());
}

QString DriveList::driveOf(const QString& path) const
{
    return ::driveOf(path, m_volumes);
}

void DriveList::refresh()
{
    fill();
}

void DriveList::showPopup()
{
    // Media come and go while the program runs.
    refresh();
    QComboBox::showPopup();
}

void DriveList::takeIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_volumes.size()))
        return;
    const QString root = m_volumes[static_cast<std::size_t>(index)].root;
    if (root == m_drive)
        return;
    m_drive = root;
    emit driveChanged();
}

void DriveList::fill()
{
    // Clearing and adding rows moves the current index; unblocked, that would run takeIndex() and
    // switch m_drive to the first row in the middle of the rebuild.
    const QSignalBlocker quiet(this);
    m_volumes = m_source->volumes();
    bool chosenOffered = m_drive.isEmpty();
    for (const Volume& v : m_volumes)
        chosenOffered = chosenOffered || v.root == m_drive;
    // A chosen drive that has gone stays shown until another is chosen.
    if (!chosenOffered)
        m_volumes.push_back({m_drive, QString()});

    clear();
    int chosen = -1;
    for (std::size_t i = 0; i < m_volumes.size(); ++i) {
        addItem(shownText(m_volumes[i]));
        if (m_volumes[i].root == m_drive)
            chosen = static_cast<int>(i);
    }
    // Adding to an empty box selects its first row, so the selection is set explicitly, to none
    // while no drive has been chosen.
    setCurrentIndex(m_drive.isEmpty() ? -1 : chosen);
}
