/*
 * Checks the numeric rules for narrowing doubles and for 16-bit arithmetic: a result that fits is
 * returned exactly, and one that does not raises OverflowError instead of wrapping. Each data
 * function fills a table of deferred calls, and the matching test runs the call of one row at a
 * time. Both tables share the same three columns, so a single body can judge them all.
 */
#include "IntegerRules.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

class TestIntegerRules : public QObject {
    Q_OBJECT

private slots:
    void rounding_data();
    void rounding();
    void arithmetic_data();
    void arithmetic();
};

using Result = std::function<std::int32_t()>;
// QTest keeps table cells by meta type, so the function type has to be declared before addColumn
// and QFETCH can use it as a column.
Q_DECLARE_METATYPE(Result)

// expected is ignored when the case must overflow.
void TestIntegerRules::rounding_data()
{
    QTest::addColumn<Result>("call");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<int>("expected");

    // The call is wrapped, not made, while the table is built. An OverflowError thrown here would
    // escape the data function instead of being caught by the check in rounding(). The value is
    // captured by copy because the wrapper outlives this lambda's argument.
    auto r16 = [](double v) { return Result([v] { return roundToInt16(v); }); };
    auto r32 = [](double v) { return Result([v] { return roundToInt32(v); }); };

    // Halves go to the even neighbour: 100.5 lies between 100 and 101 and gives 100, while 101.5
    // gives 102.
    QTest::newRow("100.5 to even below") << r16(100.5) << false << 100;
    QTest::newRow("101.5 to even above") << r16(101.5) << false << 102;
    QTest::newRow("-0.5 to zero") << r16(-0.5) << false << 0;
    QTest::newRow("-1.5 to -2") << r16(-1.5) << false << -2;
    QTest::newRow("-2.5 to -2") << r16(-2.5) << false << -2;
    QTest::newRow("2.4999 down") << r16(2.4999) << false << 2;
    QTest::newRow("2.5001 up") << r16(2.5001) << false << 3;
    QTest::newRow("-2.6 to -3") << r16(-2.6) << false << -3;
    QTest::newRow("16-bit top") << r16(32767.0) << false << 32767;
    QTest::newRow("16-bit top by rounding") << r16(32767.4) << false << 32767;
    QTest::newRow("16-bit bottom") << r16(-32768.0) << false << -32768;
    // The range is judged after rounding. -32768.5 rounds to the even -32768 and fits, but 32767.5
    // rounds to the even 32768, one above the top, and must throw.
    QTest::newRow("16-bit -32768.5 rounds to even inside") << r16(-32768.5) << false << -32768;
    QTest::newRow("16-bit 32767.5 rounds out") << r16(32767.5) << true << 0;
    QTest::newRow("16-bit below bottom") << r16(-32769.0) << true << 0;
    QTest::newRow("16-bit NaN") << r16(std::nan("")) << true << 0;
    QTest::newRow("16-bit infinity") << r16(std::numeric_limits<double>::infinity()) << true << 0;
    QTest::newRow("32-bit 40000.5") << r32(40000.5) << false << 40000;
    QTest::newRow("32-bit top") << r32(2147483647.0) << false << 2147483647;
    QTest::newRow("32-bit bottom") << r32(-2147483648.0) << false << std::numeric_limits<int>::min();
    QTest::newRow("32-bit past top") << r32(2147483648.0) << true << 0;
    QTest::newRow("32-bit past bottom") << r32(-2147483649.0) << true << 0;
}

void TestIntegerRules::rounding()
{
    QFETCH(Result, call);
    QFETCH(bool, overflows);
    QFETCH(int, expected);
    if (overflows)
        QVERIFY_THROWS_EXCEPTION(OverflowError, call());
    else
        QCOMPARE(call(), expected);
}

void TestIntegerRules::arithmetic_data()
{
    QTest::addColumn<Result>("call");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<int>("expected");

    // The casts to int16_t come before the call, so operands in the rows must themselves fit 16
    // bits; a larger one would be changed before add16 saw it.
    auto add = [](int a, int b) { return Result([=] { return add16(std::int16_t(a), std::int16_t(b)); }); };
    auto sub = [](int a, int b) { return Result([=] { return sub16(std::int16_t(a), std::int16_t(b)); }); };
    auto mul = [](int a, int b) { return Result([=] { return mul16(std::int16_t(a), std::int16_t(b)); }); };

    QTest::newRow("add inside") << add(30000, 2767) << false << 32767;
    QTest::newRow("add past top") << add(30000, 2768) << true << 0;
    QTest::newRow("add negative inside") << add(-32000, -768) << false << -32768;
    QTest::newRow("add past bottom") << add(-32000, -769) << true << 0;
    QTest::newRow("sub inside") << sub(-32767, 1) << false << -32768;
    QTest::newRow("sub past bottom") << sub(-32768, 1) << true << 0;
    // 0 - (-32768) is 32768, one more than 16 bits can hold, so even a subtraction from zero can
    // overflow.
    QTest::newRow("sub of bottom past top") << sub(0, -32768) << true << 0;
    QTest::newRow("mul 21 x 1500 fits") << mul(21, 1500) << false << 31500;
    QTest::newRow("mul 22 x 1500 overflows") << mul(22, 1500) << true << 0;
    // -2 x 16384 is exactly -32768, the lowest value, while -3 x 16384 is -49152.
    QTest::newRow("mul negative") << mul(-2, 16384) << false << -32768;
    QTest::newRow("mul negative past bottom") << mul(-3, 16384) << true << 0;
}

void TestIntegerRules::arithmetic()
{
    // QFETCH reads the row of the test function that is running, so the borrowed body sees the
    // arithmetic table. The column names and types there must stay the same as in rounding_data().
    rounding();
}

QTEST_APPLESS_MAIN(TestIntegerRules)
#include "tst_integerrules.moc"
