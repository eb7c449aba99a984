#include "Shuffle.h"

#include "IntegerRules.h"
#include "RandomSource.h"

#include <cmath>

std::int16_t shuffleNext(QString& marks, std::int16_t selected, std::int16_t count,
                         RandomSource& random)
{
    const QChar unplayed = u'o';
    // An index outside the marks cannot come from the operations of the
    // window; it is left unmarked rather than growing the marks.
    if (!marks.isEmpty() && selected >= 0 && selected < marks.size())
        marks[selected] = u'x';

    auto n = static_cast<std::int16_t>(marks.count(unplayed));
    if (n == 0) {
        marks = QString(count, unplayed);
        n = count;
    }

    const float r = random.next();
    auto pick = static_cast<std::int16_t>(std::floor(static_cast<float>(sub16(n, 1)) * r));
    for (qsizetype k = 0; k < marks.size(); ++k) {
        if (marks.at(k) != unplayed)
            continue;
        if (pick == 0)
            return static_cast<std::int16_t>(k);
        pick = sub16(pick, 1);
    }
    return -1;
}
