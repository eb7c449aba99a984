/*
 * Joins a context-menu trigger to the sound menu, whose callback reads the lists' current
 * selection whenever it is called.
 */
#include "ContextMenuTrigger.h"
#include "FileList.h"
#include "FolderList.h"
#include "ProgramFolder.h"
#include "SoundMenu.h"
#include "frmMAIN.h"

void frmMAIN::buildSoundMenu()
{
    // mmcMIDI is dereferenced here, so the device must already exist.
    m_sound = new SoundMenu(*this, *mmcMIDI, m_env, settingsFile(), [this] {
        return listFILE->listIndex() == -1 ? QString() : joinPath(listDIR->path(), listFILE->fileName());
    });
    auto* trigger = new ContextMenuTrigger(*this);
    connect(trigger, &ContextMenuTrigger::requested, m_sound, &SoundMenu::popup);
}
