/*
 * Checks SpriteCreate, which raises the global count intSPRITES, adds an element with that index
 * to the image, mask and save arrays of the form, and fills a SpriteInfo record with their handles
 * and sizes. Element 0 of each array is the template the new ones are placed by. The tests compare
 * the record with the form's picture boxes. The overflow tests show how far a call gets before it
 * fails, as the count, the elements and the record keep what was done by then.
 */
#include "IntegerRules.h"
#include "SpriteFixture.h"
#include "Twips.h"

#include <QTest>

class TestSpriteCreate : public QObject {
    Q_OBJECT

private slots:
    void elementsLie1500UnitsPerIndexBelowTheirTemplates();
    void recordHoldsTheElementsHandlesAndSizes();
    void saveUnderHasTheMaskSizeAndStaysHidden();
    void templatesAreUntouched();
    void destinationSizeRoundsHalfToEven_data();
    void destinationSizeRoundsHalfToEven();
    void twentyFirstSpriteFitsAndTwentySecondOverflows();
    void widthThatDoesNotFitOverflowsAtItsStep();
};

void TestSpriteCreate::elementsLie1500UnitsPerIndexBelowTheirTemplates()
{
    SpriteFixture f;
    const SpriteInfo first = f.create();
    const SpriteInfo second = f.create();
    QCOMPARE(first.intIndex, std::int16_t(1));
    QCOMPARE(second.intIndex, std::int16_t(2));
    QCOMPARE(intSPRITES, std::int16_t(2));
    // The same rule holds for all three arrays: element n keeps the template's left and lies 1500
    // times n below its top, so 1500 for the first and 3000 for the second.
    for (PictureBoxArray* array : {&f.form->picSpriteImage, &f.form->picSpriteMask, &f.form->picSpriteSave}) {
        const PictureBox& model = (*array)[0];
        QCOMPARE((*array)[1].leftUnits(), model.leftUnits());
        QCOMPARE((*array)[1].topUnits(), model.topUnits() + 1500);
        QCOMPARE((*array)[2].leftUnits(), model.leftUnits());
        QCOMPARE((*array)[2].topUnits(), model.topUnits() + 3000);
    }
}

void TestSpriteCreate::recordHoldsTheElementsHandlesAndSizes()
{
    SpriteFixture f;
    f.imageSource->setWidthUnits(24);
    f.imageSource->setHeightUnits(20);
    QImage picture = patternImage(24, 20);
    f.imageSource->setPicture(picture);
    QImage maskPicture(24, 20, QImage::Format_RGB32);
    maskPicture.fill(Qt::white);
    f.maskSource->setPicture(maskPicture);
    // The mask source is made 50 wide while the record must still say 24, which shows that the
    // mask takes its size from the image source.
    f.maskSource->setWidthUnits(50);

    const SpriteInfo sprite = f.create(7);
    const PictureBox& image = f.form->picSpriteImage[1];
    const PictureBox& mask = f.form->picSpriteMask[1];

    QCOMPARE(sprite.hdcImage, image.hdc());
    QCOMPARE(sprite.intImageWidth, std::int16_t(24));
    QCOMPARE(sprite.intImageHeight, std::int16_t(20));
    QCOMPARE(image.surface().image(), picture);
    QCOMPARE(sprite.hdcMask, mask.hdc());
    QCOMPARE(sprite.intMaskWidth, std::int16_t(24));
    QCOMPARE(sprite.intMaskHeight, std::int16_t(20));
    QCOMPARE(mask.surface().image(), maskPicture);
    QCOMPARE(sprite.hdcDest, f.view->hdc());
    QCOMPARE(sprite.intDestWidth, std::int16_t(700));
    QCOMPARE(sprite.intDestHeight, std::int16_t(500));
    QCOMPARE(sprite.hdcWork, f.form->picSpriteWork.hdc());
    // The work area is twice the image in each direction: 2 x 24 = 48 and 2 x 20 = 40.
    QCOMPARE(sprite.intWorkWidth, std::int16_t(48));
    QCOMPARE(sprite.intWorkHeight, std::int16_t(40));
    QCOMPARE(sprite.intMargin, std::int16_t(7));
    QCOMPARE(sprite.intX, std::int16_t(0));
    QCOMPARE(sprite.intY, std::int16_t(0));
    // A finished record is marked with -1; the overflow tests expect 0 in a record that was left
    // incomplete.
    QCOMPARE(sprite.flgReady, std::int16_t(-1));
    QVERIFY(!image.isHidden());
    QVERIFY(!mask.isHidden());
}

void TestSpriteCreate::saveUnderHasTheMaskSizeAndStaysHidden()
{
    SpriteFixture f;
    f.imageSource->setWidthUnits(17);
    f.imageSource->setHeightUnits(9);
    // The negative margin must not enter the size of the save box, which stays 17 x 9 like the
    // image.
    const SpriteInfo sprite = f.create(-40);
    const PictureBox& save = f.form->picSpriteSave[1];
    QVERIFY(save.isHidden());
    QCOMPARE(sprite.hdcSave, save.hdc());
    QCOMPARE(sprite.intSaveWidth, std::int16_t(17));
    QCOMPARE(sprite.intSaveHeight, std::int16_t(9));
    QCOMPARE(save.surface().size(), QSize(17, 9));
}

void TestSpriteCreate::templatesAreUntouched()
{
    SpriteFixture f;
    QImage picture = patternImage(32, 32, 5);
    f.form->picSpriteImage[0].setPicture(picture);
    // The source differs from the template in picture and width, so anything written to element 0
    // by mistake would show below.
    f.imageSource->setPicture(patternImage(32, 32, 9));
    f.imageSource->setWidthUnits(20);
    f.create();
    const PictureBox& model = f.form->picSpriteImage[0];
    QCOMPARE(model.outerPixels(), QRect(700, 10, 32, 32));
    QCOMPARE(model.picture(), picture);
    QCOMPARE(model.surface().image(), picture);
    QCOMPARE(f.form->picSpriteMask[0].outerPixels(), QRect(740, 10, 32, 32));
    QCOMPARE(f.form->picSpriteSave[0].outerPixels(), QRect(780, 10, 32, 32));
}

void TestSpriteCreate::destinationSizeRoundsHalfToEven_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("expected");

    // At half a twip per pixel, 201 pixels measure 100.5 twips.
    QTest::newRow("100.5 gives 100") << 201 << 100;
    // Ties go to the even neighbour. Rounding half up would also give 102 here but 101 in the row
    // above, so the two rows together tell the rules apart.
    QTest::newRow("101.5 gives 102") << 203 << 102;
}

void TestSpriteCreate::destinationSizeRoundsHalfToEven()
{
    QFETCH(int, pixels);
    QFETCH(int, expected);

    SpriteFixture f;
    f.form->chooseTwipsPerPixel(TwipsPerPixel{0.5, 0.5});
    f.view->setGeometry(0, 0, pixels, pixels);
    // Measured in twips the view is 100.5 or 101.5 wide and high; in pixels it would be a whole
    // number with nothing to round.
    f.view->setScaleMode(PictureBox::Twips);
    const SpriteInfo sprite = f.create();
    QCOMPARE(sprite.intDestWidth, std::int16_t(expected));
    QCOMPARE(sprite.intDestHeight, std::int16_t(expected));
}

void TestSpriteCreate::twentyFirstSpriteFitsAndTwentySecondOverflows()
{
    SpriteFixture f;
    // Presetting the count makes 21 the next index without creating the twenty sprites before it.
    intSPRITES = 20;
    const SpriteInfo last = f.create();
    QCOMPARE(last.intIndex, std::int16_t(21));
    // The largest offset that fits 16 bits is 21 x 1500 = 31500; the next, 22 x 1500 = 33000,
    // exceeds 32767.
    QCOMPARE(f.form->picSpriteImage[21].topUnits(), 10.0 + 31500);

    SpriteInfo sprite;
    // The function is called directly because the record must outlive the exception to be
    // examined; a value returned by create() would be lost.
    QVERIFY_THROWS_EXCEPTION(OverflowError, SpriteCreate(sprite, *f.form, *f.imageSource, *f.maskSource, *f.view, 0));
    // The count and the index are raised before the overflow and are not taken back. Image element
    // 22 exists and has its left position, but the mask and save elements were never reached.
    QCOMPARE(intSPRITES, std::int16_t(22));
    QCOMPARE(sprite.intIndex, std::int16_t(22));
    QCOMPARE(sprite.flgReady, std::int16_t(0));
    QVERIFY(f.form->picSpriteImage.contains(22));
    QCOMPARE(f.form->picSpriteImage[22].leftUnits(), 700.0);
    QVERIFY(!f.form->picSpriteMask.contains(22));
    QVERIFY(!f.form->picSpriteSave.contains(22));
}

void TestSpriteCreate::widthThatDoesNotFitOverflowsAtItsStep()
{
    SpriteFixture f;
    // 40000 exceeds the 16-bit limit of 32767, so storing the image width is the step that fails.
    f.imageSource->setWidthUnits(40000);
    SpriteInfo sprite;
    QVERIFY_THROWS_EXCEPTION(OverflowError, SpriteCreate(sprite, *f.form, *f.imageSource, *f.maskSource, *f.view, 3));
    // The margin and the image handle are stored before the width, which therefore stays 0. The
    // save element already exists, so the elements are made before the sizes are recorded.
    QCOMPARE(sprite.intMargin, std::int16_t(3));
    QCOMPARE(sprite.hdcImage, f.form->picSpriteImage[1].hdc());
    QCOMPARE(sprite.intImageWidth, std::int16_t(0));
    QVERIFY(f.form->picSpriteSave[1].isHidden());
    QCOMPARE(sprite.flgReady, std::int16_t(0));
}

QTEST_MAIN(TestSpriteCreate)
#include "tst_spritecreate.moc"
