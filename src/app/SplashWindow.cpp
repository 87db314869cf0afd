#include "SplashWindow.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSplashScreen>

SplashWindow::SplashWindow(const QPixmap &image, int width, int height) : m_width(width), m_height(height)
{
    paintSplash(image);
}

SplashWindow::~SplashWindow()
{
    // Widgets cannot outlive the application object; when main has already
    // destroyed it (the failed-load path), the process is ending anyway.
    if (!QCoreApplication::instance())
        return;
    delete m_imageLayer;
    delete m_background;
}

QSize SplashWindow::splashSizeFor(const QSize &screen)
{
    return QSize(screen.width() / 2, screen.height() / 2);
}

void SplashWindow::paintSplash(const QPixmap &image)
{
    QPixmap canvas(qMax(m_width, 1), qMax(m_height, 1));
    QPixmap picture = image;

    // Qt 5.15 folds high-quality antialiasing into Antialiasing.
    const QPainter::RenderHints hints = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
    QPainter canvasPainter(&canvas);
    canvasPainter.setRenderHints(hints);
    canvasPainter.fillRect(canvas.rect(), QColor(QStringLiteral("#fcfcfc")));
    canvasPainter.end();
    if (!picture.isNull()) {
        QPainter picturePainter(&picture);
        picturePainter.setRenderHints(hints);
        picturePainter.end();
    }

    m_background = new QSplashScreen(canvas, Qt::WindowStaysOnTopHint);
    // Disabled layers take no clicks, so the splash cannot be dismissed early.
    m_background->setEnabled(false);
    m_background->show();

    const QPixmap scaled = picture.isNull()
        ? picture
        : picture.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_imageLayer = new QSplashScreen(scaled, Qt::WindowStaysOnTopHint);
    m_imageLayer->setEnabled(false);
}

void SplashWindow::show()
{
    m_background->show();
    m_imageLayer->show();
}

void SplashWindow::close()
{
    m_imageLayer->close();
    m_background->close();
}
