#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextToSpeech>

#include <functional>

// Where announcements are said. The station says them through the platform's
// speech engine; a test puts a recorder in its place.
class SpeechOutput : public QObject
{
    Q_OBJECT
public:
    explicit SpeechOutput(QObject *parent = nullptr) : QObject(parent) {}
    virtual bool isSpeaking() const = 0;
    virtual void say(const QString &text) = 0;

signals:
    // The engine has finished a text and can take the next one.
    void ready();
};

// Spoken announcements. Silent unless the application's settings store holds
// "AudioModule/isEnabled" = true when the object is made; nothing in the
// station writes that key.
class AudioModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQueueLength = 6;

    static AudioModule *getInstance();
    ~AudioModule() override;

    bool isEnabled() const { return m_enabled; }
    QStringList queuedTexts() const { return m_queue; }

    // Takes the output over (a test's recorder); the default is the platform
    // engine, made on first use.
    void setSpeechOutput(SpeechOutput *output);
    // The vehicle type text, for the plane pronunciations; installed at start-up.
    static void setVehicleTypeSource(std::function<QString()> source);

public slots:
    void speak(const QString &text, bool flag);
    void speak(const QString &text);
    void stateChanged(QTextToSpeech::State state);
    void setOnFlyView(bool onFlyView);

private:
    explicit AudioModule(QObject *parent = nullptr);
    SpeechOutput *output();
    static std::function<QString()> &vehicleTypeSource();

    static AudioModule *s_instance;
    bool m_enabled = false;
    SpeechOutput *m_output = nullptr;
    QStringList m_queue;
};
