/*
 * Holds the operator's theme choice, which is stored in the settings file through SettingsHandler.
 * It also swaps the main QML window in the engine that main installs. getGCSTheme and setGCSTheme
 * both keep m_themeFlag current.
 */
#include "MainWindowGlobalContext.h"

#include "SettingsHandler.h"

#include <QDebug>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QWindow>

MainWindowGlobalContext *MainWindowGlobalContext::s_instance = nullptr;

MainWindowGlobalContext *MainWindowGlobalContext::getInstance()
{
    if (!s_instance)
        s_instance = new MainWindowGlobalContext();
    return s_instance;
}

MainWindowGlobalContext::MainWindowGlobalContext(QObject *parent) : QObject(parent) {}

MainWindowGlobalContext::~MainWindowGlobalContext()
{
    if (s_instance == this)
        s_instance = nullptr;
}

int MainWindowGlobalContext::getGCSTheme()
{
    bool exists = false;
    const QJsonValue v = SettingsHandler::readFixedValue(SettingsHandler::ThemeValueElement,
                                                         QStringLiteral("themeValue"), &exists);
    // No stored value means the light theme (1); a stored value that is not a number reads as 0,
    // the dark one.
    if (!exists) {
        qDebug() << "File does not exists setting light theme";
        m_themeFlag = 1;
        return m_themeFlag;
    }
    m_themeFlag = v.toInt(0);
    return m_themeFlag;
}

void MainWindowGlobalContext::setGCSTheme(int value)
{
    qDebug() << "theme=" << value;
    qDebug() << "m_themeFlag=" << value;
    m_themeFlag = value;
    // Without a settings file nothing is written, and the choice lasts only in m_themeFlag for
    // this run.
    if (!QFile::exists(SettingsHandler::settingsFileName())) {
        qDebug() << " general settings file not exits";
        return;
    }
    if (SettingsHandler::writeFixedValue(SettingsHandler::ThemeValueElement, QStringLiteral("themeValue"), value))
        qDebug() << "Added value to json";
    else
        qDebug() << "Unable to open file";
}

void MainWindowGlobalContext::loadQmlPage(const QUrl &document)
{
    if (!m_engine) {
        qWarning() << "No QML engine to load" << document.toString() << "into";
        return;
    }
    const QList<QObject *> before = m_engine->rootObjects();
    m_engine->load(document);
    // A failed load adds no root object. For example, one root before and still one after means
    // the old window stays.
    if (m_engine->rootObjects().size() == before.size()) {
        qWarning() << "Could not load" << document.toString() << "; the current window stays";
        return;
    }
    for (QObject *old : before) {
        if (auto *window = qobject_cast<QWindow *>(old))
            window->close();
        // The old objects are deleted from the event loop, after this call returns.
        old->deleteLater();
    }
}
