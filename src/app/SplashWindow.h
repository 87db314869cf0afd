#pragma once

#include <QPixmap>
#include <QSize>

class QSplashScreen;

// Two stay-on-top layers shown while the root document loads: a plain
// background of exactly the requested size and, centred on it, the splash
// picture scaled to fit. Neither takes input, so a click cannot dismiss them.
class SplashWindow
{
public:
    SplashWindow(const QPixmap &image, int width, int height);
    ~SplashWindow();
    SplashWindow(const SplashWindow &) = delete;
    SplashWindow &operator=(const SplashWindow &) = delete;

    void show();
    void close();

    // Half the screen in each direction, remainder dropped.
    static QSize splashSizeFor(const QSize &screen);

    const QSplashScreen *backgroundLayer() const { return m_background; }
    const QSplashScreen *imageLayer() const { return m_imageLayer; }

private:
    void paintSplash(const QPixmap &image);

    int m_width;
    int m_height;
    QSplashScreen *m_background = nullptr;
    QSplashScreen *m_imageLayer = nullptr;
};
