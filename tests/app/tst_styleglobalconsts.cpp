/*
 * Tests the StyleGlobalConsts singleton by forcing a screen size through overrideScreenSize and
 * checking what its sizing getters return for that size. The bands test calls each getter by name
 * through Qt's meta-object system, so a listed getter must be registered there and take no
 * arguments. Int and double returns are both read into a QVariant and compared within 1e-9. The
 * singleton keeps the override between tests, so cleanup clears it after each one, and fixed
 * colours, paths and flags are checked with no override.
 */
#include "StyleGlobalConsts.h"

#include <QScreen>
#include <QtTest>

class TestStyleGlobalConsts : public QObject
{
    Q_OBJECT

private:
    StyleGlobalConsts *style() { return StyleGlobalConsts::getInstance(); }

private slots:
    // Runs after every row of every test. An empty QSize ends the override, so the next test
    // starts from the real screen, as screenSizeIsReadAgain checks.
    void cleanup() { style()->overrideScreenSize(QSize()); }

    // Each row pairs a forced screen size with a getter name and the value that getter must give
    // for it.
    void bands_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<double>("expected");

        const QSize fullHd(1920, 1080);
        QTest::newRow("1920 rect width") << fullHd << QByteArray("getRectWidth") << 927.36;
        QTest::newRow("1920 rect height") << fullHd << QByteArray("getRectHeight") << 783.0;
        QTest::newRow("1920 button width") << fullHd << QByteArray("defaultButtonWidth") << 117.888;
        QTest::newRow("1920 button height") << fullHd << QByteArray("defaultButtonHeight") << 34.56;
        QTest::newRow("1920 main label") << fullHd << QByteArray("getMainLabelPixelSixe") << 24.0;
        QTest::newRow("1920 scroll") << fullHd << QByteArray("getSerialParamScrollViewHeight") << 1600.0;
        QTest::newRow("1920 text edit radius") << fullHd << QByteArray("rpaSettingsTextEditRadius") << 10.179;

        const QSize laptop(1366, 768);
        QTest::newRow("1366 tiny") << laptop << QByteArray("getTinyLabelPixelSize") << 10.0;
        QTest::newRow("1366 navbar") << laptop << QByteArray("getNavbarHeadingPixelSize") << 16.0;
        QTest::newRow("1366 button height") << laptop << QByteArray("defaultButtonHeight") << 33.792;
        QTest::newRow("1366 scroll") << laptop << QByteArray("getSerialParamScrollViewHeight") << 1200.0;

        // Neighbouring widths in different bands, and the non-monotonic cells.
        QTest::newRow("1999 navbar") << QSize(1999, 1000) << QByteArray("getNavbarHeadingPixelSize") << 20.0;
        // Width 1999 gives 20 and 2000 gives 28, while 1700 gives 24, so a band edge lies at 2000
        // and the size does not grow with width.
        QTest::newRow("2000 navbar") << QSize(2000, 1000) << QByteArray("getNavbarHeadingPixelSize") << 28.0;
        QTest::newRow("1700 navbar") << QSize(1700, 1000) << QByteArray("getNavbarHeadingPixelSize") << 24.0;
        QTest::newRow("799 message box") << QSize(799, 600) << QByteArray("getMessageBoxTextPixelSize") << 10.0;
        QTest::newRow("1000 message box") << QSize(1000, 600) << QByteArray("getMessageBoxTextPixelSize") << 14.0;
        QTest::newRow("zero width") << QSize(0, 0) << QByteArray("getLoginTextEditPixelSize") << 8.0;
        QTest::newRow("2300 login") << QSize(2300, 1300) << QByteArray("getLoginTextEditPixelSize") << 28.0;
        QTest::newRow("3840 small label") << QSize(3840, 2160) << QByteArray("getSmallLabelPixelSize") << 26.0;
        QTest::newRow("1300 text label") << QSize(1300, 900) << QByteArray("getTextEditLabelPixelSize") << 10.0;
        QTest::newRow("1250 rpa label") << QSize(1250, 900) << QByteArray("getRPASettingsLabelPixelSize") << 12.0;
        QTest::newRow("1100 button px") << QSize(1100, 900) << QByteArray("getButtonPixelSize") << 16.0;
        QTest::newRow("1500 text edit") << QSize(1500, 900) << QByteArray("getTextEditPixelSize") << 17.0;
        QTest::newRow("1800 minmax") << QSize(1800, 900) << QByteArray("getMinMaxLabelPixelSize") << 12.0;
        // The button height follows the band of the height, not the width.
        QTest::newRow("height 1300") << QSize(800, 1300) << QByteArray("defaultButtonHeight") << 19.5;
        QTest::newRow("height 1400") << QSize(800, 1400) << QByteArray("defaultButtonHeight") << 32.9;
        QTest::newRow("width 800") << QSize(800, 1400) << QByteArray("defaultButtonWidth") << 104.0;
        // The scroll height needs an exact screen height.
        QTest::newRow("height 1079") << QSize(1920, 1079) << QByteArray("getSerialParamScrollViewHeight") << 1730.0;
        QTest::newRow("height 900") << QSize(1600, 900) << QByteArray("getSerialParamScrollViewHeight") << 1230.0;
    }
    void bands()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, method);
        QFETCH(double, expected);
        style()->overrideScreenSize(screen);
        QVariant result;
        const QMetaObject *mo = style()->metaObject();
        // indexOfMethod needs the full signature, hence the appended "()". An unknown name gives
        // -1 and an invalid QMetaMethod, which the next check rejects.
        const QMetaMethod m = mo->method(mo->indexOfMethod(method + "()"));
        QVERIFY(m.isValid());
        // Q_RETURN_ARG must name the getter's exact return type, so int getters and double getters
        // are invoked separately.
        if (m.returnType() == QMetaType::Int) {
            int v = 0;
            QVERIFY(m.invoke(style(), Q_RETURN_ARG(int, v)));
            result = v;
        } else {
            double v = 0;
            QVERIFY(m.invoke(style(), Q_RETURN_ARG(double, v)));
            result = v;
        }
        // On failure the message prints the value to 12 significant digits, so small rounding
        // differences show.
        QVERIFY2(qAbs(result.toDouble() - expected) < 1e-9,
                 qPrintable(QString("%1 gave %2").arg(QString(method)).arg(result.toDouble(), 0, 'g', 12)));
    }

    void customPoints_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // At 1920 wide the rows fit x times 1920 cut toward zero: 0.1 gives 192, 0.0005 gives 0.96
        // and so 0, and -0.0013 gives -2.496 and so -2.
        QTest::newRow("tenth") << 0.1 << 192.0;
        QTest::newRow("below one") << 0.0005 << 0.0;
        QTest::newRow("negative") << -0.0005 << 0.0;
        QTest::newRow("negative drops towards zero") << -0.0013 << -2.0;
    }
    void customPoints()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        style()->overrideScreenSize(QSize(1920, 1080));
        QCOMPARE(style()->getPt_Custome(x), expected);
        // The two-argument form must agree with the one-argument form here, so 123.0 as its first
        // argument does not change the result at this size.
        QCOMPARE(style()->getPt_Custome(123.0, x), expected);
    }

    // Clearing the override must make the getters read the primary screen again rather than keep
    // the last forced size.
    void screenSizeIsReadAgain()
    {
        style()->overrideScreenSize(QSize(1366, 768));
        QCOMPARE(style()->windowWidth(), 1366);
        QCOMPARE(style()->windowHeight(), 768);
        style()->overrideScreenSize(QSize());
        const QSize real = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(style()->windowWidth(), real.width());
        QCOMPARE(style()->windowHeight(), real.height());
    }

    // These values must come out the same whatever size is forced.
    void fixedValues()
    {
        QCOMPARE(style()->blueColor(), QString("#48B0E5"));
        QCOMPARE(style()->redColor(), QString("#E24928"));
        QCOMPARE(style()->getFlightDropshadowRadius(), 8);
        QCOMPARE(style()->getAssetPath(), QString("/assets/"));
        QCOMPARE(style()->frameLock(), false);
    }
};

// Creates the application object that QGuiApplication::primaryScreen needs before the tests run.
QTEST_MAIN(TestStyleGlobalConsts)
#include "tst_styleglobalconsts.moc"
