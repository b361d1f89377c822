// The about box: the program's name, the version compiled in, and a picture.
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
