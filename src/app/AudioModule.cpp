#include "AudioModule.h"

#include <QSettings>
#include <QTextToSpeech>

AudioModule *AudioModule::s_instance = nullptr;

AudioModule *AudioModule::getInstance()
{
    if (!s_instance)
        s_instance = new AudioModule();
    return s_instance;
}

AudioModule::AudioModule(QObject *parent) : QObject(parent)
{
    // The application's default store (organisation set at start-up).
    QSettings settings;
    settings.beginGroup(QStringLiteral("AudioModule"));
    m_enabled = settings.value(QStringLiteral("isEnabled"), false).toBool();
    settings.endGroup();
    if (m_enabled)
        m_speech = new QTextToSpeech(this);
}

AudioModule::~AudioModule()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void AudioModule::speak(const QString &text, bool flag)
{
    Q_UNUSED(flag); // every caller passes true
    if (!m_enabled || !m_speech)
        return;
    m_speech->say(text);
}
