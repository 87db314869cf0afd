#pragma once

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

// Every size, font pixel size, colour and asset path the pages use. Sizes follow
// the primary screen; colours are partly fixed and partly copied from the
// active theme once at start-up. Only invokable methods, no properties: a QML
// binding reads each value once.
class StyleGlobalConsts : public QObject
{
    Q_OBJECT
public:
    static StyleGlobalConsts *getInstance();
    ~StyleGlobalConsts() override;

    // Screen size used instead of the primary screen from now on (also resets
    // the scale factor); an invalid size goes back to the real screen. Lets the
    // size bands be checked on any resolution.
    void overrideScreenSize(const QSize &size);

    // The theme keys copied in by LocalStrings::setThemeData, in their order.
    static const QStringList &appliedThemeKeys();
    static bool isIntegerThemeKey(const QString &key);
    // Stores one theme value: integer keys are converted in base 10 (0 when not a number).
    void setThemeValue(const QString &key, const QString &value);

    // ---- screen metrics ----
    Q_INVOKABLE int windowWidth();
    Q_INVOKABLE int windowHeight();

    Q_INVOKABLE double getRectWidth() const { return m_width * 0.483; }
    Q_INVOKABLE double getRectHeight() const { return m_height * 0.725; }
    Q_INVOKABLE double getSwitchWidth() const { return m_width * 0.0213; }
    Q_INVOKABLE double getSwitchHeight() const { return m_height * 0.021; }
    Q_INVOKABLE double getSwitchRadius() const { return m_height * 0.028; }
    Q_INVOKABLE double defaultButtonRadius() const { return m_height * 0.0054; }
    Q_INVOKABLE double rpaSettingsTextEditWidth() const { return m_width * 0.262; }
    Q_INVOKABLE double rpaSettingsTextEditHeight() const { return m_height * 0.07; }
    Q_INVOKABLE double rpaSettingsTextEditRadius() const { return getRectHeight() * 0.013; }
    Q_INVOKABLE double defaultButtonWidth() const;
    Q_INVOKABLE double defaultButtonHeight() const;

    Q_INVOKABLE int getMessageBoxTextPixelSize() const;
    Q_INVOKABLE int getNavbarHeadingPixelSize() const;
    Q_INVOKABLE int getTextEditPixelSize() const;
    Q_INVOKABLE int getButtonPixelSize() const;
    Q_INVOKABLE int getLoginTextEditPixelSize() const;
    Q_INVOKABLE int getTextEditLabelPixelSize() const;
    Q_INVOKABLE int getRPASettingsLabelPixelSize() const;
    Q_INVOKABLE int getTinyLabelPixelSize() const;
    Q_INVOKABLE int getSmallLabelPixelSize() const;
    Q_INVOKABLE int getMinMaxLabelPixelSize() const;
    Q_INVOKABLE int getMainLabelPixelSixe() const;
    Q_INVOKABLE int getSerialParamScrollViewHeight() const;

    Q_INVOKABLE double getPt_Custome(double x) const;
    Q_INVOKABLE double getPt_Custome(double x, double y) const;

    // ---- fixed colours and numbers ----
    Q_INVOKABLE QString blueColor() const { return QStringLiteral("#48B0E5"); }
    Q_INVOKABLE QString whiteColor() const { return QStringLiteral("#FFFFFF"); }
    Q_INVOKABLE QString darkGrayColor() const { return QStringLiteral("#666666"); }
    Q_INVOKABLE QString redColor() const { return QStringLiteral("#E24928"); }
    // A flight path over map tiles, and over the blank of a map without any.
    Q_INVOKABLE QString flightTrailColor() const { return redColor(); }
    Q_INVOKABLE QString gradientGreenColor() const { return QStringLiteral("#0db835"); }
    Q_INVOKABLE QString gradientLightPurpleColor() const { return QStringLiteral("#432c39"); }
    Q_INVOKABLE QString getLockedParamIDColor() const { return QStringLiteral("#999999"); }
    Q_INVOKABLE QString getFlightLogsBackgroundColor() const { return QStringLiteral("#f5f6f8"); }
    Q_INVOKABLE QString getFlightLogsDropShadowColor() const { return QStringLiteral("#EDEEF3"); }
    Q_INVOKABLE QString getFlightLogsHeaderTextColor() const { return QStringLiteral("#3c3c3c"); }
    Q_INVOKABLE QString getFlightLogsReportHeaderTextColor() const { return QStringLiteral("#efefef"); }
    Q_INVOKABLE int getFlightDropshadowHorizontalOffset() const { return 2; }
    Q_INVOKABLE int getFlightDropshadowVerticalOffset() const { return 2; }
    Q_INVOKABLE int getFlightDropshadowRadius() const { return 8; }
    Q_INVOKABLE int getFlightDropshadowSamples() const { return 10; }
    Q_INVOKABLE QString getAssetPath() const { return QStringLiteral("/assets/"); }
    Q_INVOKABLE bool frameLock() const { return false; }
    Q_INVOKABLE void setTextToClipboard(const QString &text);

    // ---- theme values ----
    Q_INVOKABLE QString getDropshadowColor() const { return m_themeTexts.value(QStringLiteral("dropShadowColor")); }
    Q_INVOKABLE QString getBackgroundPrimaryColor() const { return m_themeTexts.value(QStringLiteral("backgroundPrimaryColor")); }
    Q_INVOKABLE QString getBackgroundStackViewColor() const { return m_themeTexts.value(QStringLiteral("backgroundStackViewColor")); }
    Q_INVOKABLE QString getBackgroundNavbarColor() const { return m_themeTexts.value(QStringLiteral("backgroundNavbarColor")); }
    Q_INVOKABLE QString getDashboardBorderColor() const { return m_themeTexts.value(QStringLiteral("dashboardBorderColor")); }
    Q_INVOKABLE QString getsensorRectCalibrateColor() const { return m_themeTexts.value(QStringLiteral("sensorRectCalibrateColor")); }
    Q_INVOKABLE QString getsensorCalibrateBorderColor() const { return m_themeTexts.value(QStringLiteral("sensorRectBorderCalibrateColor")); }
    Q_INVOKABLE QString getsensorNotCalibrateBorderColor() const { return m_themeTexts.value(QStringLiteral("sensorRectBorderNotCalibrateColor")); }
    // What pages draw a "not calibrated" border and legend with: the theme's
    // colour, or the warning red where the theme has none (the dark theme
    // file lacks it, and an empty colour draws nothing).
    // Text on a sensor's state row (its fill is the theme's state colour):
    // dark on the light theme's light fills, light on the dark theme's.
    Q_INVOKABLE QString sensorRowTextColor() const
    {
        const QString themed = m_themeTexts.value(QStringLiteral("sensorRectTextColor"));
        return themed.isEmpty() ? darkGrayColor() : themed;
    }
    Q_INVOKABLE QString sensorNotCalibratedColor() const
    {
        const QString themed = getsensorNotCalibrateBorderColor();
        return themed.isEmpty() ? redColor() : themed;
    }
    Q_INVOKABLE QString getsensorRectNotCalibrateColor() const { return m_themeTexts.value(QStringLiteral("sensorRectNotCalibrateColor")); }
    Q_INVOKABLE QString getThemeColor() const { return m_themeTexts.value(QStringLiteral("themeColor")); }
    Q_INVOKABLE QString getBackgroundSecondaryColor() const { return m_themeTexts.value(QStringLiteral("backgroundSecondaryColor")); }
    Q_INVOKABLE QString getTransparentColor() const { return m_themeTexts.value(QStringLiteral("transparentColor")); }
    Q_INVOKABLE QString getTextPrimaryColor() const { return m_themeTexts.value(QStringLiteral("textPrimaryColor")); }
    Q_INVOKABLE QString getTextSecondaryColor() const { return m_themeTexts.value(QStringLiteral("textSecondaryColor")); }
    Q_INVOKABLE QString getRPATextColor() const { return m_themeTexts.value(QStringLiteral("textRPAColor")); }
    Q_INVOKABLE QString getRPATextHighlightedColor() const { return m_themeTexts.value(QStringLiteral("textRPAHighlightColor")); }
    Q_INVOKABLE QString getBluetoothHovrColor() const { return m_themeTexts.value(QStringLiteral("bluetoothHovrColor")); }
    Q_INVOKABLE QString getThemeAssetPath() const { return m_themeTexts.value(QStringLiteral("assets")); }
    Q_INVOKABLE QString getGenericTextColor() const { return m_themeTexts.value(QStringLiteral("genericTextColor")); }
    Q_INVOKABLE QString getGenericBorderColor() const { return m_themeTexts.value(QStringLiteral("genericBorderColor")); }
    Q_INVOKABLE QString getTitleThemeColor() const { return m_themeTexts.value(QStringLiteral("titleThemeColor")); }
    Q_INVOKABLE QString getGenericTitleColor() const { return m_themeTexts.value(QStringLiteral("genericTitleColor")); }
    Q_INVOKABLE QString getProgressBarColor() const { return m_themeTexts.value(QStringLiteral("progressBarColor")); }
    Q_INVOKABLE QString getBlackColor() const { return m_themeTexts.value(QStringLiteral("blackColor")); }
    Q_INVOKABLE int getDropshadowHorizontalOffset() const { return m_themeInts.value(QStringLiteral("dropshadowHorizontalOffset")); }
    Q_INVOKABLE int getDropshadowVerticalOffset() const { return m_themeInts.value(QStringLiteral("dropshadowVerticalOffset")); }
    Q_INVOKABLE int getDropshadowRadius() const { return m_themeInts.value(QStringLiteral("dropshadowRadius")); }
    Q_INVOKABLE int getDropshadowSamples() const { return m_themeInts.value(QStringLiteral("dropshadowSamples")); }
    Q_INVOKABLE QString getRectBG1() const { return m_themeTexts.value(QStringLiteral("rectBG1")); }
    Q_INVOKABLE QString getRectBG2() const { return m_themeTexts.value(QStringLiteral("rectBG2")); }
    Q_INVOKABLE QString compsHovrColor() const { return m_themeTexts.value(QStringLiteral("compsHovrColor")); }
    Q_INVOKABLE QString getSwitchIndColor() const { return m_themeTexts.value(QStringLiteral("switchIndColor")); }
    Q_INVOKABLE QString navStrokColor() const { return m_themeTexts.value(QStringLiteral("navStrokeColor")); }
    Q_INVOKABLE QString dialogBackgroundColor() const { return m_themeTexts.value(QStringLiteral("dialogBackgroundColor")); }
    Q_INVOKABLE QString stackViewHovrColor() const { return m_themeTexts.value(QStringLiteral("stackViewHovrColor")); }
    Q_INVOKABLE QString gradientBlueColor() const { return m_themeTexts.value(QStringLiteral("gradientBlueColor")); }
    Q_INVOKABLE QString gradientDarkBlueColor() const { return m_themeTexts.value(QStringLiteral("gradientDarkBlueColor")); }
    Q_INVOKABLE QString gradientGrayColor() const { return m_themeTexts.value(QStringLiteral("gradientGrayColor")); }
    Q_INVOKABLE QString gradientLightGrayColor() const { return m_themeTexts.value(QStringLiteral("gradientLightGrayColor")); }
    Q_INVOKABLE QString gradientLightBlueColor() const { return m_themeTexts.value(QStringLiteral("gradientLightBlueColor")); }
    Q_INVOKABLE QString buttonHovrColor() const { return m_themeTexts.value(QStringLiteral("buttonHovrColor")); }
    Q_INVOKABLE QString getHeadingTextColor() const { return m_themeTexts.value(QStringLiteral("headingTextColor")); }
    Q_INVOKABLE QString getSliderBackColr() const { return m_themeTexts.value(QStringLiteral("sliderBackColor")); }
    Q_INVOKABLE QString getTabbarSelectionColor() const { return m_themeTexts.value(QStringLiteral("tabbarSelectionColor")); }
    Q_INVOKABLE QString getTabbarSelectedTxtColor() const { return m_themeTexts.value(QStringLiteral("tabbarSelectedTxtColor")); }
    Q_INVOKABLE QString getSwitchColor() const { return m_themeTexts.value(QStringLiteral("switchColor")); }

    // The log analysis window: markers of each kind of record, the line
    // between two boots, the table's cursor, the plot's grid and the range
    // box, each readable on the theme's plot background; the light theme's
    // where no theme was applied.
    Q_INVOKABLE QString logModeMarkerColor() const { return themedOr("logModeMarkerColor", "#327D00"); }
    Q_INVOKABLE QString logErrorMarkerColor() const { return themedOr("logErrorMarkerColor", "#960000"); }
    Q_INVOKABLE QString logEventMarkerColor() const { return themedOr("logEventMarkerColor", "#00007D"); }
    Q_INVOKABLE QString logTextMarkerColor() const { return themedOr("logTextMarkerColor", "#000000"); }
    Q_INVOKABLE QString logBootLineColor() const { return themedOr("logBootLineColor", "#6E6E6E"); }
    Q_INVOKABLE QString logTableCursorColor() const { return themedOr("logTableCursorColor", "#0000FF"); }
    Q_INVOKABLE QString logPlotGridColor() const { return themedOr("logPlotGridColor", "#C8C8C8"); }
    Q_INVOKABLE QString logRangeBoxColor() const { return themedOr("logRangeBoxColor", "#FFFFE0"); }
    // The window's surfaces and texts: the theme's, or the light look the
    // window had before themes reached it.
    Q_INVOKABLE QString logWindowColor() const { return themedOr("backgroundPrimaryColor", "#FAFAFA"); }
    Q_INVOKABLE QString logPanelColor() const { return themedOr("backgroundSecondaryColor", "#FFFFFF"); }
    Q_INVOKABLE QString logBarColor() const { return themedOr("backgroundNavbarColor", "#FFFFFF"); }
    Q_INVOKABLE QString logTextColor() const { return themedOr("textPrimaryColor", "#3C3C3C"); }
    Q_INVOKABLE QString logTitleColor() const { return themedOr("headingTextColor", "#3C3C3C"); }
    Q_INVOKABLE QString logBorderColor() const { return themedOr("genericBorderColor", "#ACB5BD"); }
    Q_INVOKABLE QString logAccentColor() const { return themedOr("themeColor", "#287DE2"); }

private:
    explicit StyleGlobalConsts(QObject *parent = nullptr);
    QString themedOr(const char *key, const char *fallback) const
    {
        const QString themed = m_themeTexts.value(QLatin1String(key));
        return themed.isEmpty() ? QLatin1String(fallback) : themed;
    }
    static StyleGlobalConsts *s_instance;
    void takeScreenSize();

    int m_width = 0;
    int m_height = 0;
    double m_scaleFactor = 0.0;
    QSize m_overrideSize;
    QHash<QString, QString> m_themeTexts;
    QHash<QString, int> m_themeInts;
};
