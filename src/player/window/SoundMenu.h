#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BackgroundExport;
class FileDialogs;
class MessageDialog;
class OutputDevices;
class PopupMenu;
class QWidget;
class SequencerDevice;
class SoundSettings;
class WorkProgress;
class WorkProgressView;
struct PlayerEnvironment;

// The window's context menu and what it chooses: the soundfont, the output, an export of the
// selected entry to an audio file, and the About box. It changes nothing of the window's
// controls; a choice applies at once and is kept in orvalle.conf for the next start.
class SoundMenu : public QObject {
    Q_OBJECT
public:
    // `selectedSong` gives the full path of the file list's selected entry, empty for none.
    // Applies the kept choices (or the soundfont of this run) to the device.
    // The choices are kept beside the settings file at settingsFile.
    SoundMenu(QWidget& window, SequencerDevice& device, const PlayerEnvironment& environment,
              const QString& settingsFile, std::function<QString()> selectedSong);
    ~SoundMenu() override;

    void popup(QPoint globalPosition);

    // The soundfont that plays, a full path.
    QString soundfont() const;
    bool exporting() const;

    // What the entries run, by the program's own names.
    void chooseSoundfont(const QString& path);
    void chooseOtherSoundfont();
    void chooseOutput(const QString& id);
    void exportSelected();
    void showAbout();

signals:
    // An export has ended, written, cancelled or failed.
    void exportEnded();

private:
    void finishExport(bool failed, const QString& reason);

    QWidget& m_window;
    SequencerDevice& m_device;
    std::function<QString()> m_selectedSong;
    std::shared_ptr<PopupMenu> m_menus;
    std::shared_ptr<FileDialogs> m_dialogs;
    std::shared_ptr<WorkProgress> m_progress;
    std::shared_ptr<MessageDialog> m_messages;
    std::shared_ptr<OutputDevices> m_outputs;
    QStringList m_soundfontFolders;
    std::unique_ptr<SoundSettings> m_settings;
    bool m_runSoundfont = false;  // given for this run: the menu's choice is not kept
    std::unique_ptr<BackgroundExport> m_export;
    std::unique_ptr<WorkProgressView> m_exportView;
};
