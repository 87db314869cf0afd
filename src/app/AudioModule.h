#pragma once

#include <QObject>
#include <QString>

class QTextToSpeech;

// Spoken announcements. Silent unless the application's settings store holds
// "AudioModule/isEnabled" = true; nothing in the station writes that key.
class AudioModule : public QObject
{
    Q_OBJECT
public:
    static AudioModule *getInstance();
    ~AudioModule() override;

    bool isEnabled() const { return m_enabled; }

public slots:
    void speak(const QString &text, bool flag);

private:
    explicit AudioModule(QObject *parent = nullptr);
    static AudioModule *s_instance;

    bool m_enabled = false;
    QTextToSpeech *m_speech = nullptr;
};
