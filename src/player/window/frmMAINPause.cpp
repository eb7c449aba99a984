#include "frmMAIN.h"

#include "PictureBox.h"
#include "SequencerDevice.h"

#include <QPushButton>

// A pause looks like the stopped state: the button shows "Play" and goes on
// from the place, while a click on an entry plays it from its beginning, as
// ever.
void frmMAIN::PausePlay()
{
    mmcMIDI->setCommand(QStringLiteral("Pause"));
    picFILENAME->cls();
    comMAIN->setText(QStringLiteral("Play"));
    m_state.flgSTOP = 1;
    emit playerStateChanged();
}

void frmMAIN::ResumePlay()
{
    mmcMIDI->setCommand(QStringLiteral("Play"));
    SetUpTitle(QString());
    comMAIN->setText(QStringLiteral("Stop"));
    m_state.flgSTOP = 0;
    emit playerStateChanged();
}
