#include "WindowControls.h"

#include "AutoSizeLabel.h"
#include "DriveList.h"
#include "FileList.h"
#include "FolderList.h"
#include "PictureBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

// A control the window does not have, or has under another type, ends the
// run: every test after it would only report the same missing name.
template <typename Control>
Control* named(const QWidget& window, const char* name)
{
    auto* control = window.findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("the window has no %s", name);
    return control;
}

}  // namespace

WindowControls::WindowControls(const QWidget& window)
    : listDRIVE(named<DriveList>(window, "listDRIVE"))
    , listDIR(named<FolderList>(window, "listDIR"))
    , listFILE(named<FileList>(window, "listFILE"))
    , comMAIN(named<QPushButton>(window, "comMAIN"))
    , picLABEL(named<PictureBox>(window, "picLABEL"))
    , picFILENAME(named<PictureBox>(window, "picFILENAME"))
    , picTIME(named<PictureBox>(window, "picTIME"))
    , chkTrick{named<QCheckBox>(window, "chkTrick0"), named<QCheckBox>(window, "chkTrick1")}
    , timLABEL(named<QTimer>(window, "timLABEL"))
    , lblFILENAME(named<AutoSizeLabel>(window, "lblFILENAME"))
{
}
