// The about box: the program's name and icon, the version compiled in, a picture, the
// copyright and licence, and where the log and the settings are kept.
#pragma once

#include <QDialog>

class TfmAbout : public QDialog {
    Q_OBJECT
  public:
    // The picture is "Image/About.bmp" in the program's folder, when there is one.
    explicit TfmAbout(QWidget* parent = nullptr);
};

// The program file's name without folder, cut before the first ".exe" (the window's caption).
QString programName();
// The folder of the program's optional pictures.
QString pictureFolder();
