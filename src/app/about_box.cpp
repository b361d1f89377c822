#include "app/about_box.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "foundation/fileinfo.h"

QString programName() {
    QString name = QString::fromStdString(ko::programFileName());
    const int exe = name.indexOf(".exe");
    return exe >= 0 ? name.left(exe) : name;
}

QString pictureFolder() {
    return QDir(QString::fromStdString(ko::programDirectory())).filePath("Image");
}

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About");
    setObjectName("TfmAbout");
    setFixedSize(458, 244);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* picture = new QLabel;
    picture->setObjectName("ImageAbout");
    picture->setFixedSize(240, 240);
    picture->setScaledContents(true);
    QPixmap about(QDir(pictureFolder()).filePath("About.bmp"));
    if (!about.isNull()) picture->setPixmap(about);

    auto* name = new QLabel(programName());
    name->setObjectName("lbName");
    name->setFont(QFont("Arial", 24, QFont::Bold));
    auto* version = new QLabel(QString::fromStdString(ko::TFileInfo().getString("FileVersion")));
    version->setObjectName("lbVersion");
    QFont versionFont("Arial");
    versionFont.setPixelSize(19);
    version->setFont(versionFont);

    auto* ok = new QPushButton("Ok");
    ok->setObjectName("Button1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 8, 8);
    layout->addWidget(picture, 0, 0, 6, 1);
    layout->addWidget(new QLabel("Program"), 0, 1);
    layout->addWidget(name, 1, 1);
    layout->addWidget(new QLabel("Version"), 2, 1);
    layout->addWidget(version, 3, 1);
    layout->setRowStretch(4, 1);
    layout->addWidget(ok, 5, 1, Qt::AlignRight);
}
