#pragma once

#include <array>

class AutoSizeLabel;
class DriveList;
class FileList;
class FolderList;
class PictureBox;
class QCheckBox;
class QPushButton;
class QTimer;
class QWidget;

// The player window's controls as a test reaches them: found by the names the
// window gives them, as a user finds them on the screen, not through the
// window's own members. They live as long as the window they were found on.
struct WindowControls {
    explicit WindowControls(const QWidget& window);

    DriveList* listDRIVE;
    FolderList* listDIR;
    FileList* listFILE;
    QPushButton* comMAIN;
    PictureBox* picLABEL;
    PictureBox* picFILENAME;
    PictureBox* picTIME;
    std::array<QCheckBox*, 2> chkTrick;
    QTimer* timLABEL;
    AutoSizeLabel* lblFILENAME;
};
