/*
 * Writes failures as warnings to one logging category per subsystem, and remembers what it has
 * written so that a repeat stays silent for the rest of the run. The memory is shared by all
 * threads behind a mutex.
 */
#include "Diagnostics.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>

namespace {

// Warnings off as well: a user's terminal stays as quiet as it was.
Q_LOGGING_CATEGORY(outputLog, "orvalle.output", QtCriticalMsg)
Q_LOGGING_CATEGORY(synthLog, "orvalle.synth", QtCriticalMsg)
Q_LOGGING_CATEGORY(readerLog, "orvalle.reader", QtCriticalMsg)
Q_LOGGING_CATEGORY(settingsLog, "orvalle.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(mprisLog, "orvalle.mpris", QtCriticalMsg)

const QLoggingCategory& categoryOf(Subsystem subsystem)
{
    switch (subsystem) {
    case Subsystem::Output: return outputLog();
    case Subsystem::Synth: return synthLog();
    case Subsystem::Reader: return readerLog();
    case Subsystem::Settings: return settingsLog();
    case Subsystem::Mpris: break;
    }
    return mprisLog();
}

}  // namespace

void logFailureOnce(Subsystem subsystem, std::string_view failure)
{
    const QLoggingCategory& category = categoryOf(subsystem);
    // Tested before anything is remembered, so a failure met while the category is off can still
    // be written once it is switched on.
    if (!category.isWarningEnabled())
        return;
    const QString text = QString::fromUtf8(failure.data(), static_cast<qsizetype>(failure.size()));
    static QMutex lock;
    static QSet<QString> told;
    {
        // Held only for the lookup and insert: the warning is written after release, so a slow
        // message handler does not hold up other threads.
        const QMutexLocker locked(&lock);
        // The category is part of the key, so the same text from two subsystems is written once
        // for each.
        const QString cause = QLatin1String(category.categoryName()) + QLatin1Char(' ') + text;
        if (told.contains(cause))
            return;
        told.insert(cause);
    }
    qCWarning(category).noquote() << text;
}
