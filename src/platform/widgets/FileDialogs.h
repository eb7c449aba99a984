#pragma once

#include <QString>

class QWidget;

// The file dialogs and the yes-or-no question the player asks; each returns once the user has
// answered. Tests put their own in its place, with the answers ready.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The file chosen to open; empty when cancelled. `filter` as Qt's: "Name (*.a *.b)".
    virtual QString openFile(QWidget* owner, const QString& title, const QString& folder, const QString& filter) = 0;
    // The file named to save into; empty when cancelled. Nothing is asked of an existing file.
    // `chosenFilter` is given the filter the user chose, of those in `filter`.
    virtual QString saveFile(QWidget* owner, const QString& title, const QString& suggested, const QString& filter,
                             QString* chosenFilter) = 0;
    virtual bool confirm(QWidget* owner, const QString& title, const QString& question) = 0;
};

class ModalFileDialogs final : public FileDialogs {
public:
    QString openFile(QWidget* owner, const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(QWidget* owner, const QString& title, const QString& suggested, const QString& filter,
                     QString* chosenFilter) override;
    bool confirm(QWidget* owner, const QString& title, const QString& question) override;
};
