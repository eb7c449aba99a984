#include "frmMAIN.h"

#include "AccessibleProgress.h"
#include "DriveList.h"
#include "FileList.h"
#include "FolderList.h"
#include "PictureBox.h"
#include "PlayerFace.h"
#include "PlayingTime.h"
#include "SequencerDevice.h"

// What the window tells beyond its pictures: a tooltip on the title strip
// and on the bar with what plays and how far it has come, or why the entry
// tried last cannot play, and the names and values that a screen reader
// reads, since the title and the bar are only drawn. The reason is told at
// once: in the strip it shows only once the title has scrolled into view.

void frmMAIN::describeControls()
{
    listDRIVE->setAccessibleName(QStringLiteral("Drive"));
    listDIR->setAccessibleName(QStringLiteral("Folder"));
    listFILE->setAccessibleName(QStringLiteral("Files"));
    // The bar becomes a progress bar before anything asks it what it is.
    describePlaying();
    picTIME->setAccessibleName(QStringLiteral("Position"));
}

void frmMAIN::describePlaying()
{
    const QString title = m_notPlayable.isEmpty() ? m_face->title() : m_notPlayable;
    const bool open = m_face->fileOpen();
    const std::int32_t length = open ? mmcMIDI->length() : 0;
    const std::int32_t position = open ? mmcMIDI->position() : 0;
    const QString time = open ? elapsedAndTotal(position, length) : QString();
    const QString tip = time.isEmpty() ? title : title + QLatin1Char('\n') + time;
    if (picLABEL->toolTip() != tip) {
        picLABEL->setToolTip(tip);
        picTIME->setToolTip(tip);
    }
    const QString name = title.isEmpty() ? QStringLiteral("Title") : title;
    if (picLABEL->accessibleName() != name)
        picLABEL->setAccessibleName(name);
    if (picLABEL->accessibleDescription() != tip)
        picLABEL->setAccessibleDescription(tip);
    setAccessibleProgress(*picTIME, position / 1000.0, length / 1000.0, time);
}
