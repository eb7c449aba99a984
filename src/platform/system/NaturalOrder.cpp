/*
 * Orders names by walking both strings together: where both stand at a digit, the whole runs are
 * compared as numbers, elsewhere one case-folded character against another. When that walk finds
 * no difference, naturalLess() falls back to plain string order, so only identical names rank as
 * equal.
 */
#include "NaturalOrder.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Compares the digit runs a[i..) and b[j..) by value and moves past them;
// leading zeros do not count, so the longer run without them is larger.
int compareNumbers(const QString& a, qsizetype& i, const QString& b, qsizetype& j)
{
    auto skipZeros = [](const QString& s, qsizetype& k) {
        while (k < s.size() && s.at(k) == u'0')
            ++k;
    };
    auto runEnd = [](const QString& s, qsizetype k) {
        while (k < s.size() && isDigit(s.at(k)))
            ++k;
        return k;
    };
    skipZeros(a, i);
    skipZeros(b, j);
    const qsizetype ea = runEnd(a, i);
    const qsizetype eb = runEnd(b, j);
    // With leading zeros gone, more digits mean a larger number, so nothing is converted and no
    // length can overflow: "007" against "10" leaves one digit against two, and 7 comes first.
    if (ea - i != eb - j)
        return ea - i < eb - j ? -1 : 1;
    for (; i < ea; ++i, ++j) {
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
    }
    return 0;
}

int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            if (const int c = compareNumbers(a, i, b, j))
                return c;
            // Both indices already stand past their runs, zeros included; stepping again would
            // skip a character.
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

bool naturalLess(const QString& a, const QString& b)
{
    if (const int c = naturalCompare(a, b))
        return c < 0;
    return a < b;
}
