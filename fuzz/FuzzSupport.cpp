/*
 * Creates the application the fuzz targets share and ends the run with a message when a rule is
 * broken.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>

void ensureFuzzApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and last as long as it
    // does.
    static int argc = 1;
    static char name[] = "orvalle-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* const application = new QApplication(argc, argv);
    Q_UNUSED(application);
}

void fuzzCheck(bool holds, const char* rule)
{
    if (holds)
        return;
    std::fprintf(stderr, "rule broken: %s\n", rule);
    std::abort();
}
