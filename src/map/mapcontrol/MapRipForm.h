#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The offline download's progress window "MapRipper": what is being fetched,
// whether further zoom levels follow without asking (up to a stopping level),
// Begin and Cancel. Its children carry fixed object names; the on_* slots are
// connected to them by name.
class MapRipForm : public QWidget
{
    Q_OBJECT
public:
    explicit MapRipForm(QWidget *parent = nullptr);

    // The stopping level for automatic continuation.
    int levelLimit = 19;

signals:
    void beginRip();
    void cancelRip();
    void shouldAutoRip(bool);

public slots:
    void SetPercentage(int perc);
    void SetProvider(QString prov, int zoom);
    void SetNumberOfTiles(int total, int actual);
    // Tiles that arrived but were not kept in the tile database.
    void SetTilesNotStored(int count);

private slots:
    void on_rdoBtn_multiLlayer_clicked();
    void on_spnBoxLevelLimit_valueChanged(int value);
    void on_pshBtnBeginRip_clicked();
    void on_cancelButton_clicked();
    void on_rdoBtn_singleLayer_clicked();

private:
    // As small as the layout allows with every text whole.
    void ShrinkToLayout();

    QFrame *frameRippingInfo;
    QLabel *lblProvider;
    QLabel *lblLevel;
    QLabel *statuslabel;
    QLabel *lblNotStored;
    QProgressBar *progressBar;
    QRadioButton *rdoBtnSingleLayer;
    QRadioButton *rdoBtnMultiLayer;
    QSpinBox *spnBoxLevelLimit;
    QPushButton *pshBtnBeginRip;
    QPushButton *cancelButton;
};
