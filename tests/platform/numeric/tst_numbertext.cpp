/*
 * Checks both directions between numbers and text: numberText writes a float as plain decimal
 * text, and positionValue reads text as a 16-bit whole number, rounding fractions down. The
 * writing and reading tables test each direction alone. The last test chains the two and compares
 * the outcome with the floor of the starting float. Failure is told differently on each side:
 * writing throws std::domain_error, while reading returns an empty optional.
 */
#include "NumberText.h"
#include "PositionValue.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void writing_data();
    void writing();
    void writingRefusesNonFiniteValues();
    void reading_data();
    void reading();
    void readingGivesBackWhatWasWritten_data();
    void readingGivesBackWhatWasWritten();
};

void TestNumberText::writing_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    // A number without a minus sign starts with a blank in the sign's place, so positive and
    // negative texts of equal digits have equal length. Negative zero counts as unsigned.
    QTest::newRow("zero") << 0.0f << " 0";
    QTest::newRow("negative zero has no sign") << -0.0f << " 0";
    QTest::newRow("whole") << 1920.0f << " 1920";
    QTest::newRow("negative whole") << -300.0f << "-300";
    QTest::newRow("whole beyond 7 digits stays exact") << 16777216.0f << " 16777216";
    QTest::newRow("fraction") << 1234.5f << " 1234.5";
    QTest::newRow("negative fraction") << -0.25f << "-0.25";
    // A fraction is written with at most seven significant digits: 1309.0909 becomes 1309.091. The
    // same limit hides the tail of 123.456f, whose nearest float is slightly more than 123.456.
    // The whole 16777216 above keeps all eight digits.
    QTest::newRow("fraction cut to 7 digits") << 1309.0909f << " 1309.091";
    QTest::newRow("binary noise hidden") << 123.456f << " 123.456";
    QTest::newRow("fraction rounded away leaves no point") << 9999999.5f << " 10000000";
    QTest::newRow("small fraction without exponent") << 0.00001f << " 0.00001";
    // Zeros after the point do not count towards the seven digits: 0.000123456789 keeps 1234568,
    // the last digit rounded up from 7.
    QTest::newRow("negative small fraction") << -0.000123456789f << "-0.0001234568";
}

void TestNumberText::writing()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(numberText(value)), text);
}

void TestNumberText::writingRefusesNonFiniteValues()
{
    QVERIFY_THROWS_EXCEPTION(std::domain_error, numberText(std::numeric_limits<float>::quiet_NaN()));
    QVERIFY_THROWS_EXCEPTION(std::domain_error, numberText(-std::numeric_limits<float>::infinity()));
}

// expected -99999 stands for "not a position".
void TestNumberText::reading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    // The marker lies outside the 16-bit range, so it can never equal a real position. reading()
    // repeats the number, and the two must change together.
    const int failure = -99999;

    QTest::newRow("blank then whole") << QByteArray(" 1920") << 1920;
    QTest::newRow("bare whole") << QByteArray("1920") << 1920;
    QTest::newRow("blanks and tabs around") << QByteArray(" \t-300\t ") << -300;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("fraction floors down") << QByteArray("2.5") << 2;
    // Rounding is towards minus infinity, not towards zero: -0.5 gives -1, while -3.000 has
    // nothing after the point and stays -3.
    QTest::newRow("negative fraction floors away from zero") << QByteArray("-0.5") << -1;
    QTest::newRow("negative whole with zero fraction") << QByteArray("-3.000") << -3;
    QTest::newRow("exponent") << QByteArray("1.92E3") << 1920;
    QTest::newRow("exponent with sign") << QByteArray("1.92e+3") << 1920;
    QTest::newRow("negative exponent") << QByteArray("192000e-2") << 1920;
    QTest::newRow("no whole part") << QByteArray(".5") << 0;
    QTest::newRow("no fraction digits") << QByteArray("5.") << 5;
    QTest::newRow("leading zeros") << QByteArray("000000000012") << 12;
    QTest::newRow("negative zero") << QByteArray("-0") << 0;
    QTest::newRow("16-bit top") << QByteArray("32767") << 32767;
    QTest::newRow("16-bit bottom") << QByteArray("-32768") << -32768;
    // The nearest double to this text is 32768, which is out of range. Only working on the digits
    // themselves gives 32767.
    QTest::newRow("floor of the written number, not of a double")
        << QByteArray("32767.99999999999999999999") << 32767;
    // The exponent itself is too large for a 32-bit int, yet the text is valid. The value is
    // nearly zero but not zero, so its floor is 0 from above and -1 from below.
    QTest::newRow("vanishing positive") << QByteArray("1e-999999999999") << 0;
    QTest::newRow("vanishing negative floors to -1") << QByteArray("-1e-999999999999") << -1;

    // From here on the text must be refused as a whole; a valid start such as the 12 in "12abc"
    // does not count.
    QTest::newRow("empty") << QByteArray("") << failure;
    QTest::newRow("blanks only") << QByteArray("   ") << failure;
    QTest::newRow("word") << QByteArray("abc") << failure;
    QTest::newRow("trailing letters") << QByteArray("12abc") << failure;
    QTest::newRow("blank inside") << QByteArray("1 2") << failure;
    QTest::newRow("blank after sign") << QByteArray("- 3") << failure;
    QTest::newRow("sign alone") << QByteArray("-") << failure;
    QTest::newRow("point alone") << QByteArray(".") << failure;
    QTest::newRow("exponent without digits") << QByteArray("1e") << failure;
    QTest::newRow("exponent alone") << QByteArray("e5") << failure;
    QTest::newRow("comma as decimal point") << QByteArray("1,5") << failure;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << failure;
    QTest::newRow("infinity") << QByteArray("inf") << failure;
    QTest::newRow("not a number") << QByteArray("nan") << failure;
    QTest::newRow("above 32767") << QByteArray("32768") << failure;
    QTest::newRow("below -32768") << QByteArray("-32769") << failure;
    // The range applies to the floored value: -32768.5 floors to -32769, one too low.
    QTest::newRow("floor below -32768") << QByteArray("-32768.5") << failure;
    QTest::newRow("huge by exponent") << QByteArray("1e999999999999") << failure;
    QTest::newRow("many digits") << QByteArray("123456789012345678901234567890") << failure;
    // The escape \000 ends after three octal digits, so the four bytes are 1, 2, nul and 3. The
    // length is given because the array would otherwise stop at the nul and hold a valid "12".
    QTest::newRow("nul byte") << QByteArray("12\0003", 4) << failure;
}

void TestNumberText::reading()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // The view is built with the array's size, so a nul byte inside the text reaches
    // positionValue.
    const std::optional<std::int16_t> value = positionValue(std::string_view(text.constData(), text.size()));
    if (expected == -99999) {
        QVERIFY(!value);
    } else {
        // QVERIFY leaves the function on failure, so the optional is never read while empty.
        QVERIFY(value);
        QCOMPARE(int(*value), expected);
    }
}

void TestNumberText::readingGivesBackWhatWasWritten_data()
{
    QTest::addColumn<float>("value");

    // No value here crosses a whole number when cut to seven digits, which would change its floor.
    // -13.0909 must read back as -14 and -0.001 as -1.
    QTest::newRow("whole") << 1920.0f;
    QTest::newRow("negative whole") << -300.0f;
    QTest::newRow("fraction") << 1309.0909f;
    QTest::newRow("negative fraction") << -13.0909f;
    QTest::newRow("small negative fraction") << -0.001f;
}

void TestNumberText::readingGivesBackWhatWasWritten()
{
    QFETCH(float, value);
    const std::string text = numberText(value);
    const std::optional<std::int16_t> read = positionValue(text);
    QVERIFY(read);
    QCOMPARE(int(*read), int(std::floor(value)));
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
