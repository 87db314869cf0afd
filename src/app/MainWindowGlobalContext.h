#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QUrl>

// Process-wide build flags and the operator's theme choice. Created by main
// before the application object, so it must not need one.
class MainWindowGlobalContext : public QObject
{
    Q_OBJECT
public:
    static MainWindowGlobalContext *getInstance();
    ~MainWindowGlobalContext() override;

    Q_INVOKABLE int getNPNTFlagStatus() const { return m_npntFlag; }
    Q_INVOKABLE int getAndroidFlagStatus() const { return m_androidFlag; }
    // 1 selects the light theme, anything else the dark one.
    Q_INVOKABLE int getGCSTheme();
    // Takes effect at the next start: the theme is applied once by main.
    Q_INVOKABLE void setGCSTheme(int value);

    // The engine that holds the main window (main sets it).
    void setQmlEngine(QQmlApplicationEngine *engine) { m_engine = engine; }
    // Loads the document as the new main window and closes the windows of
    // the documents loaded before it. A document that fails to load leaves
    // the current window as it is (the reason goes to the log).
    void loadQmlPage(const QUrl &document);

private:
    explicit MainWindowGlobalContext(QObject *parent = nullptr);
    static MainWindowGlobalContext *s_instance;

    const int m_npntFlag = 0;
    const int m_androidFlag = 0;
    int m_themeFlag = 1;
    QPointer<QQmlApplicationEngine> m_engine;
};
