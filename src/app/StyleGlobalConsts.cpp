/*
 * Holds the screen-dependent sizes, font pixel sizes and theme values that one shared
 * StyleGlobalConsts object hands to QML. Screen width and height come from an override size when
 * one is valid, otherwise from the primary screen's geometry, and are cached in m_width and
 * m_height. bandOf turns a width or height into an index from 0 to 10 that picks an entry from
 * each per-element table, while proportional sizes multiply the cached size by a factor. Theme
 * values arrive through setThemeValue: the four integer keys go to m_themeInts, seeded with
 * defaults at construction, and every other key goes to m_themeTexts.
 */
#include "StyleGlobalConsts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>

// Set lazily by getInstance and cleared by the destructor, so a getInstance after destruction
// builds a fresh object instead of returning a dangling pointer.
StyleGlobalConsts *StyleGlobalConsts::s_instance = nullptr;

namespace {

// Lower limits (inclusive) of the screen bands; the first band also covers
// zero and negative sizes.
constexpr std::array<int, 10> kBandStarts{800, 1000, 1100, 1200, 1300, 1400, 1600, 1800, 2000, 2300};
using Band = std::array<int, 11>;
using FactorBand = std::array<double, 11>;

// Counts how many band starts the size has reached, which relies on kBandStarts being ascending.
// Example: 1366 passes 800, 1000, 1100, 1200 and 1300 but not 1400, giving band 5; 799, 0 and
// negatives give 0, and 2300 or more gives 10. The result never exceeds 10, so it always indexes
// the 11-entry tables in range.
int bandOf(int size)
{
    int band = 0;
    while (band < int(kBandStarts.size()) && size >= kBandStarts[band])
        ++band;
    return band;
}

// Font pixel sizes, one per band, each looked up with bandOf(m_width); a 1920-wide screen is band
// 8, so this table gives 18.
constexpr Band kMessageBoxText{10, 10, 14, 14, 15, 15, 16, 17, 18, 20, 20};
// Values do not always grow with the band: here band 3 gives 18 and band 4 gives 16, so a wider
// screen can get a smaller size.
constexpr Band kNavbarHeading{16, 17, 18, 18, 16, 16, 16, 24, 20, 28, 28};
constexpr Band kTextEdit{14, 15, 16, 16, 16, 16, 17, 17, 19, 24, 24};
constexpr Band kButton{14, 15, 16, 16, 15, 15, 18, 20, 19, 24, 24};
constexpr Band kLoginTextEdit{8, 9, 10, 11, 10, 14, 15, 16, 18, 24, 28};
constexpr Band kTextEditLabel{8, 9, 10, 11, 11, 10, 15, 16, 14, 24, 28};
constexpr Band kRPASettingsLabel{10, 14, 15, 15, 12, 12, 17, 18, 16, 26, 28};
constexpr Band kTinyLabel{6, 6, 6, 9, 9, 10, 11, 10, 14, 15, 18};
constexpr Band kSmallLabel{6, 8, 9, 10, 11, 12, 14, 14, 16, 20, 26};
constexpr Band kMinMaxLabel{8, 8, 9, 9, 8, 8, 10, 14, 12, 20, 24};
constexpr Band kMainLabel{16, 17, 18, 18, 20, 20, 20, 19, 24, 28, 28};
// Factors, not pixels: defaultButtonWidth multiplies m_width by the entry for its width band, so
// 1920 (band 8) gives 1920 × 0.0614 = 117.888.
constexpr FactorBand kButtonWidth{0.145, 0.13, 0.106, 0.106, 0.0895, 0.0895, 0.078, 0.0683, 0.0614, 0.054, 0.0505};
// Indexed by the height's band, not the width's: 1080 reaches 800 and 1000 but not 1100, so band 2
// gives 1080 × 0.032 = 34.56.
constexpr FactorBand kButtonHeight{0.044, 0.039, 0.032, 0.032, 0.015, 0.015, 0.0235, 0.021, 0.0189, 0.0165, 0.0153};

} // namespace

// The first call constructs the object with no parent, which reads the screen size at that moment;
// every later call returns the same pointer until that object is destroyed.
StyleGlobalConsts *StyleGlobalConsts::getInstance()
{
    if (!s_instance)
        s_instance = new StyleGlobalConsts();
    return s_instance;
}

StyleGlobalConsts::StyleGlobalConsts(QObject *parent) : QObject(parent)
{
    takeScreenSize();
    // The scale factor is the screen width in pixels, so getPt_Custome(x) treats x as a fraction
    // of the width; it is set only here and in overrideScreenSize.
    m_scaleFactor = m_width;
    // Defaults for the integer theme keys, which the dropshadow getters return until setThemeValue
    // replaces them.
    m_themeInts.insert(QStringLiteral("dropshadowHorizontalOffset"), 2);
    m_themeInts.insert(QStringLiteral("dropshadowVerticalOffset"), 2);
    m_themeInts.insert(QStringLiteral("dropshadowRadius"), 5);
    m_themeInts.insert(QStringLiteral("dropshadowSamples"), 10);
}

StyleGlobalConsts::~StyleGlobalConsts()
{
    // Clears the shared pointer only when this object is the shared one.
    if (s_instance == this)
        s_instance = nullptr;
}

void StyleGlobalConsts::takeScreenSize()
{
    // QSize's default is invalid, so without an override the real screen is used; a 0 by 0
    // override is valid and yields zero sizes.
    if (m_overrideSize.isValid()) {
        m_width = m_overrideSize.width();
        m_height = m_overrideSize.height();
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen the empty rectangle gives width and height 0, so every band lookup
    // falls to band 0 and every proportional size is 0.
    const QRect geometry = screen ? screen->geometry() : QRect();
    m_width = geometry.width();
    m_height = geometry.height();
}

void StyleGlobalConsts::overrideScreenSize(const QSize &size)
{
    m_overrideSize = size;
    takeScreenSize();
    // Unlike windowWidth and windowHeight, this also moves the scale factor to the new width.
    m_scaleFactor = m_width;
}

int StyleGlobalConsts::windowWidth()
{
    // Re-reads the screen on each call and updates the cached width that the other size getters
    // use, but leaves m_scaleFactor at its earlier value.
    takeScreenSize();
    return m_width;
}

int StyleGlobalConsts::windowHeight()
{
    takeScreenSize();
    return m_height;
}

// Uses the size cached by the last takeScreenSize, not a fresh reading.
double StyleGlobalConsts::defaultButtonWidth() const { return m_width * kButtonWidth[bandOf(m_width)]; }
double StyleGlobalConsts::defaultButtonHeight() const { return m_height * kButtonHeight[bandOf(m_height)]; }
int StyleGlobalConsts::getMessageBoxTextPixelSize() const { return kMessageBoxText[bandOf(m_width)]; }
int StyleGlobalConsts::getNavbarHeadingPixelSize() const { return kNavbarHeading[bandOf(m_width)]; }
int StyleGlobalConsts::getTextEditPixelSize() const { return kTextEdit[bandOf(m_width)]; }
int StyleGlobalConsts::getButtonPixelSize() const { return kButton[bandOf(m_width)]; }
int StyleGlobalConsts::getLoginTextEditPixelSize() const { return kLoginTextEdit[bandOf(m_width)]; }
int StyleGlobalConsts::getTextEditLabelPixelSize() const { return kTextEditLabel[bandOf(m_width)]; }
int StyleGlobalConsts::getRPASettingsLabelPixelSize() const { return kRPASettingsLabel[bandOf(m_width)]; }
int StyleGlobalConsts::getTinyLabelPixelSize() const { return kTinyLabel[bandOf(m_width)]; }
int StyleGlobalConsts::getSmallLabelPixelSize() const { return kSmallLabel[bandOf(m_width)]; }
int StyleGlobalConsts::getMinMaxLabelPixelSize() const { return kMinMaxLabel[bandOf(m_width)]; }
int StyleGlobalConsts::getMainLabelPixelSixe() const { return kMainLabel[bandOf(m_width)]; }

int StyleGlobalConsts::getSerialParamScrollViewHeight() const
{
    // Exact matches only: any other height, such as 1200, 1440 or 0, gets 1730, and the values are
    // not ordered by height (800 gives 1270, 900 gives 1230).
    switch (m_height) {
    case 600: return 900;
    case 720: return 1100;
    case 768: return 1200;
    case 800: return 1270;
    case 900: return 1230;
    case 1024: return 1400;
    case 1050: return 1500;
    case 1080: return 1600;
    default: return 1730;
    }
}

double StyleGlobalConsts::getPt_Custome(double x) const
{
    // Truncates toward zero: x = 0.05 on a 1366-wide screen gives 68.3, returned as 68; a negative
    // product is cut toward zero the same way.
    return std::trunc(x * m_scaleFactor);
}

double StyleGlobalConsts::getPt_Custome(double x, double y) const
{
    Q_UNUSED(x);
    // Only y is scaled; x is accepted and ignored, so the result matches the one-argument form
    // called with y.
    return std::trunc(y * m_scaleFactor);
}

void StyleGlobalConsts::setTextToClipboard(const QString &text)
{
    // Does nothing when no clipboard object is returned.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

const QStringList &StyleGlobalConsts::appliedThemeKeys()
{
    // Built once, on the first call, and shared by every later call; it includes the four integer
    // keys, which isIntegerThemeKey singles out.
    static const QStringList keys{
        QStringLiteral("dropShadowColor"),
        QStringLiteral("backgroundPrimaryColor"),
        QStringLiteral("backgroundStackViewColor"),
        QStringLiteral("backgroundNavbarColor"),
        QStringLiteral("dashboardBorderColor"),
        QStringLiteral("sensorRectCalibrateColor"),
        QStringLiteral("sensorRectBorderCalibrateColor"),
        QStringLiteral("sensorRectBorderNotCalibrateColor"),
        QStringLiteral("sensorRectNotCalibrateColor"),
        QStringLiteral("sensorRectTextColor"),
        QStringLiteral("themeColor"),
        QStringLiteral("backgroundSecondaryColor"),
        QStringLiteral("transparentColor"),
        QStringLiteral("textPrimaryColor"),
        QStringLiteral("textSecondaryColor"),
        QStringLiteral("textRPAColor"),
        QStringLiteral("textRPAHighlightColor"),
        QStringLiteral("bluetoothHovrColor"),
        QStringLiteral("assets"),
        QStringLiteral("genericTextColor"),
        QStringLiteral("genericBorderColor"),
        QStringLiteral("titleThemeColor"),
        QStringLiteral("genericTitleColor"),
        QStringLiteral("progressBarColor"),
        QStringLiteral("blackColor"),
        QStringLiteral("dropshadowHorizontalOffset"),
        QStringLiteral("dropshadowVerticalOffset"),
        QStringLiteral("dropshadowRadius"),
        QStringLiteral("dropshadowSamples"),
        QStringLiteral("rectBG1"),
        QStringLiteral("rectBG2"),
        QStringLiteral("compsHovrColor"),
        QStringLiteral("switchIndColor"),
        QStringLiteral("navStrokeColor"),
        QStringLiteral("dialogBackgroundColor"),
        QStringLiteral("stackViewHovrColor"),
        QStringLiteral("gradientBlueColor"),
        QStringLiteral("gradientDarkBlueColor"),
        QStringLiteral("gradientGrayColor"),
        QStringLiteral("gradientLightGrayColor"),
        QStringLiteral("gradientLightBlueColor"),
        QStringLiteral("buttonHovrColor"),
        QStringLiteral("headingTextColor"),
        QStringLiteral("sliderBackColor"),
        QStringLiteral("tabbarSelectionColor"),
        QStringLiteral("tabbarSelectedTxtColor"),
        QStringLiteral("switchColor"),
        QStringLiteral("logModeMarkerColor"),
        QStringLiteral("logErrorMarkerColor"),
        QStringLiteral("logEventMarkerColor"),
        QStringLiteral("logTextMarkerColor"),
        QStringLiteral("logBootLineColor"),
        QStringLiteral("logTableCursorColor"),
        QStringLiteral("logPlotGridColor"),
        QStringLiteral("logRangeBoxColor")
    };
    return keys;
}

bool StyleGlobalConsts::isIntegerThemeKey(const QString &key)
{
    // Exact, case-sensitive comparisons against the same four keys the constructor seeds.
    return key == QLatin1String("dropshadowHorizontalOffset") || key == QLatin1String("dropshadowVerticalOffset")
        || key == QLatin1String("dropshadowRadius") || key == QLatin1String("dropshadowSamples");
}

void StyleGlobalConsts::setThemeValue(const QString &key, const QString &value)
{
    // A repeated key replaces the earlier value, including the constructor's defaults; a key in
    // neither list is still stored as text and is only read if some getter names it.
    if (isIntegerThemeKey(key))
        m_themeInts.insert(key, value.toInt(nullptr, 10)); // not a number gives 0
    else
        m_themeTexts.insert(key, value);
}
