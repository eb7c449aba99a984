/*
 * Shows running work in a non-modal Qt dialog. open() returns a view that holds the dialog through
 * a guarded pointer, since the dialog can be deleted before the view is, by its own closing or
 * along with its owner. After that, setDone() and the destructor do nothing.
 */
#include "WorkProgress.h"

#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>

namespace {

// The dialog counts in whole steps, so setDone(0.4567) shows as 457.
constexpr int Steps = 1000;

class DialogView final : public WorkProgressView {
public:
    DialogView(QWidget* owner, const QString& title, const QString& text, std::function<void()> cancel)
        : m_dialog(new QProgressDialog(text, QStringLiteral("Cancel"), 0, Steps, owner))
    {
        m_dialog->setWindowTitle(title);
        // The window is not held up: the work goes on, and so does the music.
        m_dialog->setWindowModality(Qt::NonModal);
        // With these two off, reaching 1000 neither resets nor hides the dialog.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [cancel = std::move(cancel)] { cancel(); });
        m_dialog->setValue(0);
        m_dialog->show();
    }
    ~DialogView() override
    {
        if (m_dialog)
            m_dialog->close();
    }
    void setDone(double part) override
    {
        if (m_dialog)
            m_dialog->setValue(static_cast<int>(std::lround(std::clamp(part, 0.0, 1.0) * Steps)));
    }

private:
    // Turns null by itself when Qt deletes the dialog, hence the check before each later use.
    QPointer<QProgressDialog> m_dialog;
};

}  // namespace

std::unique_ptr<WorkProgressView> DialogWorkProgress::open(QWidget* owner, const QString& title, const QString& text,
                                                           std::function<void()> cancel)
{
    return std::make_unique<DialogView>(owner, title, text, std::move(cancel));
}
