/*
 * Builds the ripper window in code: an info panel with labels and a progress bar that stays hidden
 * until Begin, a choice between single-level and automatic multi-level downloading with a stopping
 * level from 1 to 21, and Begin and Cancel buttons. Every child receives an object name so that
 * connectSlotsByName wires each on_<name>_<signal> slot; renaming a child silently disconnects its
 * slot. levelLimit follows the spin box, the radio buttons emit shouldAutoRip, Begin shows the
 * panel and emits beginRip, and Cancel emits cancelRip before closing.
 */
#include "MapRipForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the object, so creation, naming and assignment fit in one
// expression.
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A raised, styled frame used for both panels.
QFrame *panel(QWidget *parent, const char *name)
{
    auto *frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

} // namespace

MapRipForm::MapRipForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MapRipForm"));
    resize(615, 250);
    setWindowTitle(QStringLiteral("MapRipper"));
    auto *outer = named(new QVBoxLayout(this), "verticalLayout_3");

    frameRippingInfo = panel(this, "frame_rippingInfo");
    auto *info = named(new QVBoxLayout(frameRippingInfo), "verticalLayout");
    lblProvider = named(new QLabel(QStringLiteral("Currently ripping from:"), frameRippingInfo), "lblProvider");
    lblLevel = named(new QLabel(QStringLiteral("Zoom level:"), frameRippingInfo), "lblLevel");
    statuslabel = named(new QLabel(QStringLiteral("Downloading tile:"), frameRippingInfo), "statuslabel");
    lblNotStored = named(new QLabel(frameRippingInfo), "lblNotStored");
    // Shown only once SetTilesNotStored reports a positive count.
    lblNotStored->hide();
    progressBar = named(new QProgressBar(frameRippingInfo), "progressBar");
    progressBar->setValue(0);
    info->addWidget(lblProvider);
    info->addWidget(lblLevel);
    info->addWidget(statuslabel);
    info->addWidget(lblNotStored);
    info->addWidget(progressBar);
    outer->addWidget(frameRippingInfo);

    auto *choice = panel(this, "frame");
    auto *choiceLayout = named(new QVBoxLayout(choice), "verticalLayout_2");
    rdoBtnSingleLayer = named(new QRadioButton(QStringLiteral("Single Layer Cache -- Current Level\t\t"), choice),
                              "rdoBtn_singleLayer");
    rdoBtnSingleLayer->setMinimumWidth(300);
    choiceLayout->addWidget(rdoBtnSingleLayer);
    auto *multi = named(new QHBoxLayout(), "horizontalLayout");
    rdoBtnMultiLayer = named(
        new QRadioButton(QStringLiteral("Auto Muli-Layer Cache -- Current Level -> Stopping Level: "), choice),
        "rdoBtn_multiLlayer");
    rdoBtnMultiLayer->setMinimumWidth(320);
    spnBoxLevelLimit = named(new QSpinBox(choice), "spnBoxLevelLimit");
    // Range is set before value, so 19 is not clamped by the default range.
    spnBoxLevelLimit->setRange(1, 21);
    spnBoxLevelLimit->setValue(19);
    multi->addWidget(rdoBtnMultiLayer);
    multi->addWidget(spnBoxLevelLimit);
    multi->addWidget(named(new QLabel(QStringLiteral("(Default 19)"), choice), "label_2"));
    choiceLayout->addLayout(multi);
    outer->addWidget(choice);

    auto *buttons = named(new QHBoxLayout(), "horizontalLayout_2");
    pshBtnBeginRip = named(new QPushButton(QStringLiteral("Begin"), this), "pshBtnBeginRip");
    cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    buttons->addWidget(pshBtnBeginRip);
    buttons->addWidget(cancelButton);
    outer->addLayout(buttons);

    // Must run after every named child exists; it matches object names, for example
    // "rdoBtn_multiLlayer" to on_rdoBtn_multiLlayer_clicked.
    QMetaObject::connectSlotsByName(this);

    // Before Begin the window holds only the choice and the buttons.
    frameRippingInfo->hide();
    ShrinkToLayout();
    // The setValue above ran before the slots were connected, so levelLimit is copied here.
    levelLimit = spnBoxLevelLimit->value();
}

void MapRipForm::ShrinkToLayout()
{
    // The layout's natural size, not its minimum: at its minimum the fixed
    // minimum width of the automatic choice cuts off its own text.
    layout()->activate();
    resize(sizeHint());
}

void MapRipForm::SetPercentage(int perc)
{
    progressBar->setValue(perc);
}

void MapRipForm::SetProvider(QString prov, int zoom)
{
    lblProvider->setText(QStringLiteral("Currently ripping from: %1").arg(prov));
    lblLevel->setText(QStringLiteral("Current zoom level: %1").arg(zoom));
}

void MapRipForm::SetNumberOfTiles(int total, int actual)
{
    // For example, "Downloading tile: 3 of 40".
    statuslabel->setText(QStringLiteral("Downloading tile: %1 of %2").arg(actual).arg(total));
}

void MapRipForm::SetTilesNotStored(int count)
{
    lblNotStored->setText(QStringLiteral("Not stored: %1 downloaded tiles could not be kept in the tile database")
                              .arg(count));
    // A count of 0 hides the line again.
    lblNotStored->setVisible(count > 0);
}

void MapRipForm::on_rdoBtn_multiLlayer_clicked()
{
    emit shouldAutoRip(true);
}

void MapRipForm::on_spnBoxLevelLimit_valueChanged(int value)
{
    levelLimit = value;
}

void MapRipForm::on_pshBtnBeginRip_clicked()
{
    frameRippingInfo->show();
    // Grows the window to make room for the panel just shown.
    ShrinkToLayout();
    emit beginRip();
}

void MapRipForm::on_cancelButton_clicked()
{
    // Emitted before closing, so the receiver sees the cancel while the form still exists.
    emit cancelRip();
    close();
}

void MapRipForm::on_rdoBtn_singleLayer_clicked()
{
    emit shouldAutoRip(false);
}
