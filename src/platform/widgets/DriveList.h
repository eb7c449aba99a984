#pragma once

#include "Volumes.h"

#include <QComboBox>

#include <memory>
#include <stdexcept>
#include <vector>

// The drive asked for is not offered by the list.
class DriveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A drop-down list of the volumes, each shown as its root and, where it has
// one, its label. It starts with no drive chosen, so that the first drive
// set always counts as a change. driveChanged() is raised on every change of
// the drive, by the user or by setDrive(), and a handler connected directly
// runs before setDrive() returns.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(std::shared_ptr<const VolumeSource> volumes, QWidget* parent = nullptr);

    // The chosen volume's root; empty until one is chosen.
    QString drive() const;
    // Chooses the volume whose root is drive, or whose shown text is drive.
    // Throws DriveRefused when no volume is offered under that name.
    void setDrive(const QString& drive);

    // The drive that path lies on among the volumes offered.
    QString driveOf(const QString& path) const;

    // Reads the volumes afresh; the chosen drive stays chosen.
    void refresh();

    void showPopup() override;

signals:
    void driveChanged();

private:
    void takeIndex(int index);
    void fill();

    std::shared_ptr<const VolumeSource> m_source;
    std::vector<Volume> m_volumes;
    QString m_drive;
};
