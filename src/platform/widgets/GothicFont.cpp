/*
 * Builds the gothic font from a list of families in order of preference, and resolves that same
 * font early on a second thread.
 */
#include "GothicFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

QFont gothicFont(double points)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
                      QStringLiteral("TakaoGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

GothicFontPreparation::GothicFontPreparation()
    : m_thread([] {
        QFontDatabase::families();
        // Resolving the face also finds its fallbacks, which the database keeps for every thread.
        QFontInfo(gothicFont(12)).family();
    })
{
}

GothicFontPreparation::~GothicFontPreparation()
{
    // Destroying a std::thread that is still joinable ends the program through std::terminate(),
    // so the join cannot be left out.
    m_thread.join();
}
