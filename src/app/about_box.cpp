#include "app/about_box.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/program_icon.h"
#include "app/qt_settings_store.h"
#include "foundation/fileinfo.h"
#include "foundation/log.h"

QString programName() {
    QString name = QString::fromStdString(ko::programFileName());
    // The cut is case-sensitive and happens at the first ".exe" anywhere in the name:
    // "verdimet.exe" becomes "verdimet".
    const int exe = name.indexOf(".exe");
    return exe >= 0 ? name.left(exe) : name;
}

QString pictureFolder() {
    return QDir(QString::fromStdString(ko::programDirectory())).filePath("Image");
}

namespace {

// A line the user may select and copy (a path to send with a bug report).
QLabel* selectableLine(const QString& text, const char* objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QString logFilePath() {
    const std::string file = ko::logFile();
    // When no log file is set, the default log path is shown; the path is decoded as local 8-bit
    // text.
    return QString::fromLocal8Bit(file.empty() ? ko::defaultLogFile().c_str() : file.c_str());
}

}  // namespace

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About");
    setObjectName("TfmAbout");
    setAccessibleName("About");
    setWindowIcon(programIcon());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* picture = new QLabel;
    picture->setObjectName("ImageAbout");
    picture->setAccessibleName("Picture");
    picture->setFixedSize(240, 240);
    picture->setScaledContents(true);
    QPixmap about(QDir(pictureFolder()).filePath("About.bmp"));
    // Without the picture the label stays empty at its fixed 240 x 240.
    if (!about.isNull()) picture->setPixmap(about);

    auto* icon = new QLabel;
    icon->setObjectName("lbIcon");
    icon->setAccessibleName("Program icon");
    icon->setPixmap(programIcon().pixmap(48, 48));
    auto* name = new QLabel(programName());
    name->setObjectName("lbName");
    name->setFont(QFont("Arial", 24, QFont::Bold));
    auto* version = new QLabel(QString::fromStdString(ko::TFileInfo().getString("FileVersion")));
    version->setObjectName("lbVersion");
    QFont versionFont("Arial");
    versionFont.setPixelSize(19);
    version->setFont(versionFont);

    // As packaging/copyright says until the owners name a licence.
    auto* copyright =
        selectableLine("Copyright 2026 The Verdimet desktop companion developers.", "lbCopyright");
    auto* licence = selectableLine("Licence: none named yet; all rights reserved.", "lbLicence");
    auto* log = selectableLine("Log: " + logFilePath(), "lbLogFile");
    // A QtSettingsStore is made here only to read its file name.
    auto* settings = selectableLine("Settings: " + QtSettingsStore().fileName(), "lbSettingsFile");

    auto* ok = new QPushButton("Ok");
    ok->setObjectName("Button1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 8, 8);
    // The picture fills column 0 over rows 0 to 8; the text lines sit in column 1 and the icon at
    // the top of column 2.
    layout->addWidget(picture, 0, 0, 9, 1, Qt::AlignTop);
    layout->addWidget(icon, 0, 2, 2, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(new QLabel("Program"), 0, 1);
    layout->addWidget(name, 1, 1);
    layout->addWidget(new QLabel("Version"), 2, 1);
    layout->addWidget(version, 3, 1, 1, 2);
    layout->addWidget(copyright, 4, 1, 1, 2);
    layout->addWidget(licence, 5, 1, 1, 2);
    layout->addWidget(log, 6, 1, 1, 2);
    layout->addWidget(settings, 7, 1, 1, 2);
    // Row 8 stretches and pushes the Ok button down to row 9.
    layout->setRowStretch(8, 1);
    layout->addWidget(ok, 9, 1, 1, 2, Qt::AlignRight);
    // The box grows beyond its old 458 x 244 only as far as the paths need.
    setMinimumSize(458, 244);
    // The dialog takes its layout's size and cannot be resized by the user, so long paths widen
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
