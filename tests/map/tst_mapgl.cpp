// The map widget on a real display with OpenGL (Xvfb with Mesa's software
// renderer): the viewport is an OpenGL widget with a valid context, and the
// frame it draws shows the loaded tiles. Peer: the loopback tile server.

#include "MapViewSupport.h"

#include <QGLWidget>
#include <QtTest>

using namespace mapview;

class TestMapGL : public QObject
{
    Q_OBJECT

private slots:
    void openGLViewportDrawsTheTiles();
};

void TestMapGL::openGLViewportDrawsTheTiles()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("needs a display with OpenGL (run under xvfb-run)");
    MapFixture f;
    QVERIFY(f.start());
    f.widget->SetUseOpenGL(true);
    QVERIFY(f.widget->UseOpenGL());
    auto *gl = qobject_cast<QGLWidget *>(f.widget->viewport());
    QVERIFY(gl);
    f.show(800, 600, kHome, 12);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    QVERIFY(gl->isValid());
    QVERIFY(gl->context() && gl->context()->isValid());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);

    // The frame as OpenGL drew it.
    f.widget->viewport()->repaint();
    const QImage frame = gl->grabFrameBuffer().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(frame.size(), f.widget->viewport()->size());
    int checked = 0;
    for (const core::Point &t : f.core()->VisibleTiles()) {
        const QPoint c = f.tileCentre(t);
        if (!frame.rect().contains(c))
            continue;
        const SimTileServer::TileId id = SimTileServer::decodePixel(frame.pixel(c));
        QVERIFY2(id.valid, qPrintable(QStringLiteral("tile %1,%2").arg(t.X).arg(t.Y)));
        QCOMPARE(id.x, t.X & 0xFF);
        QCOMPARE(id.y, t.Y & 0xFF);
        QCOMPARE(id.zoom, f.core()->Zoom());
        ++checked;
    }
    QVERIFY(checked >= 6);
}

QTEST_MAIN(TestMapGL)
#include "tst_mapgl.moc"
