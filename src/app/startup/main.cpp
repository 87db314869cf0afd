#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "Wiring.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    installSubsystemHooks();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/MainWindowStackView.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
