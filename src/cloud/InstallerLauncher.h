#pragma once

#include <QObject>

class InstallerLauncher : public QObject
{
    Q_OBJECT
    // How often the operator skipped the offered installer (Qt settings store).
    Q_PROPERTY(int skipCount READ skipCount NOTIFY skipCountChanged)
public:
    static InstallerLauncher *instance();
    ~InstallerLauncher() override;

    static QString skipCountKey() { return QStringLiteral("InstallerLauncher/skipCount"); }
    int skipCount() const;
    // Forgets the stored count: 0 from now on.
    Q_INVOKABLE void resetSkipCount();

signals:
    void skipCountChanged();

private:
    explicit InstallerLauncher(QObject *parent = nullptr);
    static InstallerLauncher *s_instance;
};
